#include "admin/m_tool.h"

#include "platform/runtime/Run.h"

namespace admin
{

m_tool::m_tool(MenuItem *bar) : MenuItem(QStringLiteral("m_tool"), bar)
{
    setText(QStringLiteral("常用工具(&T)"));
    applyItemStyle();

    // Each choice starts the program again; nothing waits for it or tracks it.
    m_calculator = new MenuItem(QStringLiteral("m_calculator"), this);
    m_calculator->setText(QStringLiteral("计算器(&C)"));
    m_calculator->applyItemStyle();
    m_calculator->setCommand([] { pb::Run(QStringLiteral("calc.exe")); });

    m_notepad = new MenuItem(QStringLiteral("m_notepad"), this);
    m_notepad->setText(QStringLiteral("记事本(&N)"));
    m_notepad->applyItemStyle();
    m_notepad->setCommand([] { pb::Run(QStringLiteral("notepad.exe")); });
}

} // namespace admin
