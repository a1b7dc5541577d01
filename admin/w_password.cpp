/*
 * Lays out three password boxes and carries out the change when 确认 is clicked. cb_ok_clicked()
 * first checks what needs no database, then reads the stored password over pb::sqlca(), compares
 * the old one with it, hashes the new one and writes it in a SaveTransaction. A check that fails
 * returns -1 and leaves the window open, so the operator can correct the input. The global glopid
 * picks the row for both the read and the update.
 */
#include "admin/w_password.h"
#include "admin/window_setup.h"

#include "app/SaveTransaction.h"
#include "app/globals.h"
#include "app/ledger_road.h"
#include "app/password_hash.h"
#include "platform/db/Transaction.h"
#include "platform/runtime/Characters.h"
#include "platform/runtime/MessageBox.h"

#include <utility>

namespace admin
{

namespace
{

const QString kPasswordFace = QStringLiteral("宋体");
const qint64 kBack = 79741120;
const qint64 kPasswordButtonFace = 67108864;

// Blanks before and after a typed text do not count.
QString trimmed(const QString &s)
{
    return s.trimmed();
}

void tell(const QString &text)
{
    pb::MessageBox(QStringLiteral("提示信息"), text);
}

} // namespace

w_password::w_password()
{
    makeResponseWindow(*this, QStringLiteral("w_password"), QStringLiteral("修改密码"), kBack, 1655, 744);

    gb_1 = new pb::GroupBox(this, QStringLiteral("gb_1"));
    gb_1->setGeometry(37, 24, 1115, 600);
    gb_1->setFont(kPasswordFace, 9);
    gb_1->setBackColor(kPasswordButtonFace);

    // The label stands 12 units lower than its box (140 beside 128, 300 beside 288, 460 beside
    // 448), so the two y values of a pair must be moved together.
    auto label = [this](const char *name, const QString &text, int y) {
        auto *t = new pb::StaticText(this, QString::fromLatin1(name), text);
        t->setGeometry(96, y, 302, 72);
        t->setFont(kPasswordFace, 9);
        t->setBackColor(kPasswordButtonFace);
        t->setAlignment(pb::StaticText::Alignment::Right);
        t->setEnabled(false);
        return t;
    };
    // The limit of 30 counts the text as typed, blanks included; cb_ok_clicked() checks the length
    // again on the trimmed text.
    auto field = [this](const char *name, int y, int tab) {
        auto *e = new pb::SingleLineEdit(this, QString::fromLatin1(name));
        e->setGeometry(411, y, 658, 92);
        e->setFont(kPasswordFace, 9);
        e->setPassword(true);
        e->setLimit(30);
        e->setTabOrder(tab);
        return e;
    };
    st_2 = label("st_2", QStringLiteral("原密码："), 140);
    sle_oldpassword = field("sle_oldpassword", 128, 10);
    st_1 = label("st_1", QStringLiteral("新密码："), 300);
    sle_password = field("sle_password", 288, 20);
    st_3 = label("st_3", QStringLiteral("确认密码："), 460);
    sle_password1 = field("sle_password1", 448, 30);

    cb_ok = new pb::CommandButton(this, QStringLiteral("cb_ok"), QStringLiteral("确认"));
    cb_ok->setGeometry(1211, 80, 352, 104);
    cb_ok->setFont(kPasswordFace, 9);
    cb_ok->setDefault(true);
    cb_ok->setTabOrder(50);

    cb_cancel = new pb::CommandButton(this, QStringLiteral("cb_cancel"), QStringLiteral("取消"));
    cb_cancel->setGeometry(1211, 240, 352, 104);
    cb_cancel->setFont(kPasswordFace, 9);
    cb_cancel->setCancel(true);
    cb_cancel->setTabOrder(40);

    onEvent(this, QStringLiteral("open"), [this] { sle_oldpassword->SetFocus(); });
    onEvent(cb_ok, QStringLiteral("clicked"), [this] { cb_ok_clicked(); });
    onEvent(cb_cancel, QStringLiteral("clicked"), [this] { pb::Close(this); });
}

int w_password::cb_ok_clicked()
{
    const QString oldpass = trimmed(sle_oldpassword->Text());
    QString newpass = trimmed(sle_password->Text());

    // Answers -1 so that a check can tell the user, move the focus to the box at fault and leave
    // in one return statement.
    auto refuse = [](const QString &text, pb::SingleLineEdit *field) {
        tell(text);
        field->SetFocus();
        return -1;
    };
    // Half of a surrogate pair would be hashed as the character that stands
    // for any such half, so two passwords would be one. It is told by its box
    // and place, never with the password itself.
    for (const auto &[field, label] :
         {std::pair{sle_oldpassword, st_2}, {sle_password, st_1}, {sle_password1, st_3}}) {
        // The text is taken untrimmed, so that the place told below counts from the first
        // character the box really holds, leading blanks included.
        const QString typed = field->Text();
        const qsizetype at = pb::loneSurrogateAt(typed);
        if (at < 0)
            continue;
        // Counts characters rather than UTF-16 units, starting at 1: with "ab" before the broken
        // half, at is 2, the loop steps twice and place is 3.
        int place = 1;
        for (qsizetype i = 0; i < at; i = pb::characterEndAfter(typed, i))
            ++place;
        return refuse(QStringLiteral("%1的第%2个字符残缺（%3），请重新输入！")
                          .arg(boxNamed(label))
                          .arg(place)
                          .arg(pb::loneSurrogatesWritten(QStringView(typed).sliced(at, 1))),
                      field);
    }
    // The empty text must be refused before the next check, which reads at(0).
    if (newpass.isEmpty())
        return refuse(QStringLiteral("新密码不能为空！"), sle_password);
    if (newpass.at(0) >= u'0' && newpass.at(0) <= u'9')
        return refuse(QStringLiteral("新密码的第一个字符应为字母！"), sle_password);
    if (newpass.size() < 3)
        return refuse(QStringLiteral("新密码长度不能小于3位！"), sle_password);
    if (newpass.size() > 30)
        return refuse(QStringLiteral("新密码长度不能大于30位！"), sle_password);
    // Compared trimmed, like newpass itself: a blank typed after only one of the two entries is no
    // difference.
    if (trimmed(sle_password1->Text()) != newpass)
        return refuse(QStringLiteral("确认密码和新密码不一致，请重新输入！"), sle_password1);

    pb::Transaction &tr = pb::sqlca();
    const pb::RowResult row = tr.SelectInto(QStringLiteral("SELECT OpPassword FROM Operators WHERE ID = ?"),
                                            {pb::Value(static_cast<long long>(glopid))});
    // True both when the read failed and when no operator has this ID; the reason below tells the
    // two apart.
    if (!row.hasRow()) {
        // Without the stored password the old one cannot be checked: nothing
        // is changed. A failed read leaves no transaction pending.
        const QString reason = row.failed() ? ledgerFailureMessage(row.error(), LedgerAction::Read)
                                            : QStringLiteral("找不到当前操作员。");
        tr.Rollback();
        pb::MessageBox(QStringLiteral("提示信息"), QStringLiteral("读取原密码失败，密码未修改！\n") + reason,
                       pb::Icon::StopSign);
        return -1;
    }
    // A null column is compared as an empty text, and blanks around the stored value are dropped
    // as they are from the typed one.
    const QString stored = row.value(0).isNull() ? QString() : row.value(0).toString().trimmed();
    if (verifyPassword(stored, oldpass) == PasswordCheck::Mismatch)
        return refuse(QStringLiteral("原密码不正确，请重新输入！"), sle_oldpassword);

    // The password rules (their own message, titled "提示"), then the hash.
    if (gfpasshash(newpass) != 1)
        return -1;

    SaveTransaction st(tr);
    // newpass was handed to gfpasshash() above and by now holds the hash. The last argument
    // demands that a row is met: if the operator was deleted since the read, the save fails
    // instead of reporting a change that reached no row.
    st.exec(QStringLiteral("UPDATE Operators SET OpPassword = ? WHERE ID = ?"),
            {pb::Value(newpass), pb::Value(static_cast<long long>(glopid))}, true);
    // The result of exec() needs no check of its own, because commit() answers false after a
    // failed statement too.
    if (!st.commit()) {
        st.showFailure(QStringLiteral("密码修改失败！"));
        return -1;
    }
    tell(QStringLiteral("密码修改成功！"));
    pb::Close(this);
    return 1;
}

} // namespace admin
