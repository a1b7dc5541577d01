#pragma once

namespace pb
{

// Keeps every key pressed with Ctrl, Alt or Meta held (AltGr aside, which
// types a keyboard's third characters: Qt's GroupSwitch) from typing its
// character into any box of the program: Qt's boxes took Alt+X, which no
// button answers to, as "x". The key still does what it does there with the
// key held (Ctrl+A selects, Ctrl+V pastes), and a mnemonic, a shortcut, runs
// before the key reaches a box. Called when the program's first window or
// control is made.
void keepModifiedKeysFromTyping();

} // namespace pb
