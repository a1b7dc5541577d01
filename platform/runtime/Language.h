#pragma once

namespace pb
{

// The program speaks Chinese (zh_CN) whatever the machine's locale: the
// platform's own dialogs and buttons (file dialogs, standard buttons, the
// edit menus of text boxes) take Qt's Chinese texts, with the program's own
// words where a Chinese desktop says otherwise (the file dialog's "大小"), and
// the default locale is Chinese. Call once the application object exists.
// Answers false when Qt's Chinese translations are not installed (the dialogs
// then stay in English but for the program's own words); calling it again
// does nothing more.
bool useChineseLanguage();

} // namespace pb
