// A scripted user for the run command's test, loaded into the real qvn as a Qt generic
// plugin (QT_QPA_GENERIC_PLUGINS=qvnscripteduser): it types the user name and password
// into the login window, presses Login, answers the boxes on the way with their default
// button, waits for the warehouse menu, closes it and closes the login window, which ends
// the program.  Each step is printed on stdout, prefixed "scripted user:".
//
// QVN_SCRIPT_USER / QVN_SCRIPT_PASSWORD: who logs in.  QVN_SCRIPT_HOLD: a file; the menu
// stays open until it exists.  QVN_SCRIPT_PAUSE: milliseconds each box stays up before it
// is answered (for screenshots).

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGenericPlugin>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <cstdio>
#include <cstdlib>

namespace {

void Say(const QString& text)
{
    std::printf("scripted user: %s\n", qPrintable(text));
    std::fflush(stdout);
}

QWidget* TopLevel(const char* name)
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == QLatin1String(name) && w->isVisible()) return w;
    return nullptr;
}

class TScriptedUser : public QObject {
public:
    TScriptedUser()
    {
        FClock.start();
        auto* timer = new QTimer(this);
        connect(timer, &QTimer::timeout, this, [this] { Step(); });
        timer->start(100);
    }

private:
    enum { WaitLogin, WaitMenu, InMenu, WaitLoggedOff } FState = WaitLogin;
    QElapsedTimer FClock;
    QElapsedTimer FBoxShown;
    QDialog* FBox = nullptr;
    int FBoxes = 0;

    // A modal box other than the menu: say what it says and press its default button.
    bool AnswerBox()
    {
        auto* box = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!box || box->objectName() == QLatin1String("FWarehousesMenu")) return false;
        if (box != FBox) {
            FBox = box;
            FBoxShown.start();
        }
        if (FBoxShown.elapsed() < qEnvironmentVariableIntValue("QVN_SCRIPT_PAUSE")) return true;
        FBox = nullptr;
        QStringList texts;
        for (QLabel* l : box->findChildren<QLabel*>())
            if (!l->text().isEmpty()) texts << l->text().simplified();
        Say("box: " + texts.join(QLatin1Char(' ')));
        if (++FBoxes > 5) Finish(3, "too many boxes");
        for (QPushButton* b : box->findChildren<QPushButton*>())
            if (b->isDefault()) {
                b->click();
                return true;
            }
        box->accept();
        return true;
    }

    void Finish(int code, const QString& why)
    {
        Say("gave up: " + why);
        std::_Exit(code);
    }

    void Step()
    {
        if (FClock.elapsed() > 240000 && FState != InMenu) Finish(4, "no progress in 240 s");
        if (AnswerBox()) return;
        QWidget* login = TopLevel("QVN_Login");
        QWidget* menu = TopLevel("FWarehousesMenu");
        switch (FState) {
        case WaitLogin: {
            if (!login) return;
            auto* user = login->findChild<QLineEdit*>(QStringLiteral("EUserName"));
            auto* password = login->findChild<QLineEdit*>(QStringLiteral("EPassword"));
            auto* button = login->findChild<QPushButton*>(QStringLiteral("BTLogin"));
            if (!user || !password || !button) Finish(5, "the login window has no EUserName, EPassword or BTLogin");
            user->setText(qEnvironmentVariable("QVN_SCRIPT_USER"));
            password->setText(qEnvironmentVariable("QVN_SCRIPT_PASSWORD"));
            Say("login as " + user->text());
            FState = WaitMenu;
            // Pressed from the event loop: the login runs the whole session inside the click.
            QTimer::singleShot(0, button, &QPushButton::click);
            return;
        }
        case WaitMenu:
            if (!menu) return;
            Say("menu: " + menu->windowTitle());
            FState = InMenu;
            return;
        case InMenu: {
            const QString hold = qEnvironmentVariable("QVN_SCRIPT_HOLD");
            if (!hold.isEmpty() && !QFileInfo::exists(hold)) return;
            if (menu) menu->close();
            FState = WaitLoggedOff;
            return;
        }
        case WaitLoggedOff:
            if (menu || !login) return;
            Say("logged off");
            login->close();
            return;
        }
    }
};

class TScriptedUserPlugin : public QGenericPlugin {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QGenericPluginFactoryInterface_iid FILE "scripteduser.json")
public:
    QObject* create(const QString& key, const QString&) override
    {
        return key.compare(QLatin1String("qvnscripteduser"), Qt::CaseInsensitive) == 0 ? new TScriptedUser : nullptr;
    }
};

}  // namespace

#include "ScriptedUser.moc"
