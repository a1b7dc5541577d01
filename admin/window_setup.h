#pragma once

#include <QString>

#include <functional>

namespace pb
{
class PowerObject;
class StaticText;
class Window;
} // namespace pb

namespace admin
{

// The frame of the administration windows: a response window centred on the
// screen, with a title bar and a close box, no minimise or maximise box, of
// fixed size (PBU) on the given background colour.
void makeResponseWindow(pb::Window &w, const QString &className, const QString &title, qint64 backColor,
                        int width, int height);

// How a message names the box that `label` stands beside: its text as the
// window shows it, without the colon after it ("公司名称：" names 公司名称).
QString boxNamed(const pb::StaticText *label);

// Runs `handler` for the event `name` of `object` (the event answers 0).
void onEvent(pb::PowerObject *object, const QString &name, std::function<void()> handler);

} // namespace admin
