/*
 * Runs the login from opening the window to handing over to the main window. The open event
 * connects the shared sqlca, and only then are the operators read and the OK button enabled, since
 * its handler queries that same connection. A click on OK looks up the chosen operator, checks the
 * typed password, stores the operator in globals and calls the registered opener. A failed read of
 * the operators is remembered in a flag, which both the list's event filter and the OK handler use
 * to try again.
 */
#include "app/w_login.h"

#include <QApplication>
#include <QComboBox>
#include <QDate>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QRandomGenerator>

#include "app/SaveTransaction.h"
#include "app/gfpassexpress.h"
#include "app/globals.h"
#include "app/ledger_connection.h"
#include "app/ledger_path.h"
#include "app/ledger_road.h"
#include "app/ledger_schema.h"
#include "app/password_hash.h"
#include "app/tallyra.h"
#include "platform/db/Transaction.h"
#include "platform/runtime/Builtins.h"
#include "platform/runtime/Controls.h"
#include "platform/runtime/MessageBox.h"
#include "platform/win/Registry.h"

namespace
{

// The pointer to the login window that opened last. As a QPointer it turns null by itself when the
// window is destroyed, so a stale address is never handed out.
QPointer<w_login> &current()
{
    static QPointer<w_login> w;
    return w;
}

// Being a function-local static, the opener is built on first use, so it can be registered at any
// point of start-up, whatever the order in which globals are initialised.
MainWindowOpener &opener()
{
    static MainWindowOpener o;
    return o;
}

constexpr qint64 kBackColor = 31976428;
const QString kFace = QStringLiteral("微软雅黑");

void hint(const QString &text)
{
    pb::MessageBox(QStringLiteral("提示"), text, pb::Icon::Information);
}

} // namespace

// The last registration wins. Passing an empty function takes the opener away again, and
// hasMainWindowOpener() then answers false.
void setMainWindowOpener(MainWindowOpener o)
{
    opener() = std::move(o);
}
bool hasMainWindowOpener()
{
    return bool(opener());
}

QString connectPasswordKey()
{
    return QStringLiteral("HKEY_CURRENT_USER\\Software\\tallyra\\Database");
}

QString connectPassword()
{
    QString password;
    // A stored but empty value counts as missing, so a new password is drawn and written over it.
    if (pb::RegistryGet(connectPasswordKey(), QStringLiteral("ConnectPassword"), password) == 1 &&
        !password.isEmpty())
        return password;
    // Ten printable characters, drawn once and kept.
    static const QString alphabet =
        QStringLiteral("ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz23456789");
    password.clear();
    // bounded() excludes its upper limit, so the index stays inside the alphabet. The alphabet
    // holds letters and digits only, so a password drawn here has no semicolon or quote that would
    // break the connect string ue_open() builds around it.
    for (int i = 0; i < 10; ++i)
        password += alphabet.at(QRandomGenerator::system()->bounded(int(alphabet.size())));
    pb::RegistrySet(connectPasswordKey(), QStringLiteral("ConnectPassword"), pb::RegType::String, password);
    return password;
}

// Takes the lowest byte off first. 16706 is 65 * 256 + 66, so the first round appends "B" and
// leaves 65, the second appends "A" and leaves 0: the result is "BA". Zero and negative values
// skip the loop and give an empty string.
QString w_login::f_toc(int32_t al_1)
{
    QString out;
    while (al_1 > 0) {
        out += QChar(char16_t(al_1 % 256));
        al_1 /= 256;
    }
    return out;
}

w_login *w_login::instance()
{
    w_login *w = current();
    // A window object that still exists but is no longer open counts as none.
    return (w && w->isOpen()) ? w : nullptr;
}

w_login::w_login(QObject *parent) : pb::Window(nullptr, parent)
{
    setClassName(QStringLiteral("w_login"));
    setWindowType(WindowType::Popup);
    setTitle(QString());
    setTitleBar(true);
    setControlMenu(false);
    setMinBox(false);
    setMaxBox(false);
    setResizable(false);
    setCenter(true);
    setBackColor(kBackColor);
    Resize(2263, 1304);

    auto text = [this](const QString &name, const QString &caption, int x, int y, int w, int h, int size) {
        auto *t = new pb::StaticText(this, name, caption);
        t->setGeometry(x, y, w, h);
        t->setFont(kFace, size);
        t->setBackColor(kBackColor);
        t->setEnabled(false);
        return t;
    };

    st_4 = text(QStringLiteral("st_4"), QStringLiteral("Admin初始密码为空"), 123, 1088, 672, 80, 10);
    st_4->setAlignment(pb::StaticText::Alignment::Center);
    st_4->setTextColor(134217856);

    sle_pass = new pb::SingleLineEdit(this, QStringLiteral("sle_pass"));
    sle_pass->setGeometry(891, 908, 805, 96);
    sle_pass->setFont(QStringLiteral("宋体"), 9);
    sle_pass->setPassword(true);
    sle_pass->setTabOrder(20);

    ddlb_login = new pb::DropDownListBox(this, QStringLiteral("ddlb_login"));
    ddlb_login->setGeometry(891, 768, 809, 476);
    ddlb_login->setFont(kFace, 9);
    ddlb_login->setAllowEdit(false);
    ddlb_login->setSorted(false);
    ddlb_login->AddItem(QString());
    ddlb_login->setTabOrder(10);
    // Opening the list reads it again when its last read failed.
    ddlb_login->comboBox()->installEventFilter(this);

    st_3 = text(QStringLiteral("st_3"), QStringLiteral("密   码："), 576, 928, 311, 80, 10);
    st_2 = text(QStringLiteral("st_2"), QStringLiteral("用户名："), 576, 784, 306, 80, 10);
    st_1 = text(QStringLiteral("st_1"), QStringLiteral("系统登录"), 37, 8, 366, 76, 11);

    cb_ok = new pb::CommandButton(this, QStringLiteral("cb_ok"), QStringLiteral("确定"));
    cb_ok->setGeometry(891, 1064, 375, 104);
    cb_ok->setFont(kFace, 10);
    cb_ok->setDefault(true);
    // Stays disabled until ue_open() has connected the ledger, as its handler needs the
    // connection.
    cb_ok->setEnabled(false);
    cb_ok->setTabOrder(10);

    cb_cancel = new pb::CommandButton(this, QStringLiteral("cb_cancel"), QStringLiteral("取消"));
    cb_cancel->setGeometry(1326, 1064, 375, 104);
    cb_cancel->setFont(kFace, 10);
    cb_cancel->setCancel(true);
    cb_cancel->setTabOrder(10);

    // The banner: the DataWindow d_login with its picture, showing one empty row.
    dw_1 = new pb::DataWindow(this, QStringLiteral("dw_1"));
    dw_1->setGeometry(0, 120, 2254, 576);
    dw_1->setHScrollBar(false);
    dw_1->setVScrollBar(false);
    dw_1->setBorder(false);
    if (dw_1->SetDataObject(QStringLiteral("d_login")) == 1)
        dw_1->InsertRow(0);
    dw_1->setTabOrder(10);
    dw_1->BringToTop();

    setEvent(QStringLiteral("open"), [this](const pb::EventArgs &) {
        ue_open();
        return 0L;
    });
    cb_ok->setEvent(QStringLiteral("clicked"), [this](const pb::EventArgs &) {
        cb_ok_clicked();
        return 0L;
    });
    cb_cancel->setEvent(QStringLiteral("clicked"), [this](const pb::EventArgs &) {
        pb::Close(this);
        return 0L;
    });
}

w_login::~w_login()
{
    // Cleared only if it still points here: another login window may have opened since, and its
    // registration must survive this one's end.
    if (current() == this)
        current() = nullptr;
}

void w_login::ue_open()
{
    current() = this;
    iitimes = 0;
    // When connecting fails below, this single blank entry is all the list shows.
    ddlb_login->Reset();
    ddlb_login->AddItem(QString());

    pb::Transaction &tr = pb::sqlca();
    tr.DBMS = QStringLiteral("ODBC");
    tr.AutoCommit = false;
    // The driver never makes the ledger (the start does, from the schema): a
    // data source naming no file fails here instead of opening a new, empty
    // database in that place.
    tr.DBParm = QStringLiteral("ConnectString='DSN=") + appName() + QStringLiteral("_db;UID=;PWD=") +
                connectPassword() + QStringLiteral(";NoCreat=1'");
    // An empty string means connected; otherwise the text is the reason shown to the user. The
    // early return leaves the OK button disabled, so only cancelling remains.
    if (const QString refused = connectLedger(LedgerAction::Start); !refused.isEmpty()) {
        connectionFailed_ = true;
        pb::MessageBox(QStringLiteral("提示信息"), refused, pb::Icon::StopSign);
        return;
    }
    connectionFailed_ = false;
    gbconnect = true;
    openLedgerRoad();
    cb_ok->setEnabled(true);

    // The result needs no check: a failure has been told already, and operatorsUnread_ makes the
    // next use of the list or of OK read again.
    readOperators();
    ddlb_login->SelectItem(1);
    sle_pass->SetFocus();
}

bool w_login::readOperators()
{
    ddlb_login->Reset();
    ddlb_login->AddItem(QString());
    pb::Transaction &tr = pb::sqlca();
    std::unique_ptr<pb::Cursor> mycur =
        tr.Declare(QStringLiteral("SELECT OpName FROM Operators WHERE Flag ='0'"));
    QStringList names;
    if (mycur) {
        QList<pb::Value> row;
        while (mycur->Fetch(row)) {
            if (!row.isEmpty())
                names << row.first().toString();
        }
    }
    // Copied before the cursor is closed, so that the verdict rests on the declare and the fetches
    // and not on what Close does to the transaction's error.
    const pb::DbError failure = tr.lastError();
    if (mycur)
        mycur->Close();
    operatorsUnread_ = failure.failed();
    // A list that could not be read is told, and never offered in part as
    // the list of operators.
    if (operatorsUnread_) {
        tellLedgerReadFailure(failure,
                              QStringLiteral("无法读出操作员名单，打开“用户名”列表或按“确定”时将再读一次。"));
        return false;
    }
    // Names reach the list only after the whole read succeeded. If the third fetch fails, the two
    // names already collected are dropped and just the blank entry remains.
    for (const QString &name : std::as_const(names))
        ddlb_login->AddItem(name);
    ddlb_login->SelectItem(1);
    return true;
}

bool w_login::eventFilter(QObject *watched, QEvent *event)
{
    // While the last read was good, events go straight through and opening the list costs no
    // query.
    if (operatorsUnread_ && ddlb_login && watched == ddlb_login->comboBox()) {
        bool opens = event->type() == QEvent::MouseButtonPress &&
                     static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton;
        if (event->type() == QEvent::KeyPress) {
            const auto *key = static_cast<QKeyEvent *>(event);
            // The keys that drop a combo box down. Plain Up and Down only move the selection, so
            // they count just with Alt held.
            opens = key->key() == Qt::Key_F4 || key->key() == Qt::Key_Space ||
                    ((key->key() == Qt::Key_Down || key->key() == Qt::Key_Up) &&
                     (key->modifiers() & Qt::AltModifier));
        }
        // The list opens on what was read; a read that failed again was told.
        if (opens && !readOperators())
            return true;
    }
    return pb::Window::eventFilter(watched, event);
}

void w_login::cb_ok_clicked()
{
    // The list the name is chosen from is read first when its read failed,
    // in one wait: a read that fails again stops here, told.
    if (operatorsUnread_ && !readOperators())
        return;
    // The trimmed name is used for the query and, after a successful login, for gsopname.
    const QString name = trimPasswordBlanks(ddlb_login->Text());
    if (name.isEmpty()) {
        QApplication::beep();
        hint(QStringLiteral("请选择用户名！"));
        ddlb_login->SetFocus();
        return;
    }
    const QString typed = trimPasswordBlanks(sle_pass->Text());

    pb::Transaction &tr = pb::sqlca();
    // Only operators who may log in (the ones listed) are looked up.
    const pb::RowResult row = tr.SelectInto(
        QStringLiteral("SELECT ID, OpPassword FROM Operators WHERE OpName = ? AND Flag = '0' ORDER BY ID"),
        {pb::Value(name)});
    // A read that failed is no wrong password: nothing is counted.
    if (row.failed()) {
        tellLedgerReadFailure(row.error());
        return;
    }
    // Starting from Mismatch makes a name that finds no row end like a wrong password: same
    // message, and it counts as a try.
    PasswordCheck check = PasswordCheck::Mismatch;
    int32_t id = 0;
    if (row.hasRow() && row.values().size() >= 2) {
        id = int32_t(row.value(0).toLong());
        check = verifyPassword(row.value(1).toString(), typed);
    }

    if (check == PasswordCheck::Mismatch) {
        ++iitimes;
        // Tries one and two show the message and leave the window open; the third closes it. A
        // blank name or a failed read returned earlier and does not count.
        if (iitimes >= 3) {
            hint(QStringLiteral("已尝试登录3次，禁止登录! "));
            pb::Close(this);
        } else {
            hint(QStringLiteral("密码错误! "));
        }
        return;
    }

    if (check == PasswordCheck::MatchNeedsUpgrade) {
        // The old reversible form is replaced by a hash now that we know the
        // password; a failure only leaves the old form in place.
        const QString hash = hashPassword(typed);
        if (!hash.isEmpty()) {
            // The update goes by the ID of the row just checked, not by the name, which a second
            // row could share. Its outcome does not hold up the login.
            SaveTransaction save(tr);
            save.exec(QStringLiteral("UPDATE Operators SET OpPassword = ? WHERE ID = ?"),
                      {pb::Value(hash), pb::Value(id)});
            save.commit();
        }
    }

    // Set before the opener runs, so the main window finds the operator in place while it opens.
    glopid = id;
    gsopname = name;
    const QString blanks(40, u' ');
    const QString line = QStringLiteral(" 欢迎使用 Quenmar软件") + blanks + QStringLiteral("操作员:") + name +
                         blanks + QStringLiteral(" 日期:") +
                         pb::Today().toString(QStringLiteral("yyyy年MM月dd日 "));
    if (gapp)
        gapp->MicroHelpDefault = line;

    // Message boxes and the opener can lead to this window being closed or destroyed, so from here
    // on it is reached through a guarded pointer and tested before use.
    QPointer<w_login> self(this);
    if (!hasMainWindowOpener()) {
        pb::MessageBox(QStringLiteral("提示信息"), QStringLiteral("主窗口尚不可用，程序将退出。"),
                       pb::Icon::Information);
        if (self)
            pb::Close(self);
        return;
    }
    const bool opened = opener()();
    // The window is already gone or closed, so there is nothing left to report or close, and
    // members must not be touched.
    if (!self || !self->isOpen())
        return;
    if (!opened)
        pb::MessageBox(QStringLiteral("提示信息"), QStringLiteral("主窗口打开失败，程序将退出。"),
                       pb::Icon::Information);
    // The main window closes the login as it opens; make sure it is gone.
    pb::Close(self);
}
