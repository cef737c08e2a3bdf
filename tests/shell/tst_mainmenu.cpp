#include "aboutwindow.h"
#include "classiclook.h"
#include "formbuilder.h"
#include "mainmenuwindow.h"
#include "recordwindow.h"
#include "scripteddialogs.h"
#include "shell.h"
#include "splashwindow.h"
#include "tempregister.h"

#include <QApplication>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

namespace {

QList<QWidget*> visibleWindows()
{
    QList<QWidget*> shown;
    for (QWidget* window : QApplication::topLevelWidgets())
        if (window->isVisible())
            shown.append(window);
    return shown;
}

} // namespace

class TestMainMenu : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { classiclook::apply(); }
    void controlsArePlaced_data();
    void controlsArePlaced();
    void windowSitsAtItsDesignPosition();
    void menusAreTopLevelCommands();
    void tabOrderRunsDownTheButtons();
    void exitEndsTheProgram_data();
    void exitEndsTheProgram();
    void aboutIsModalOverTheMainMenu();
    void recordWindowTakesTheMainMenusPlace_data();
    void recordWindowTakesTheMainMenusPlace();
    void unopenableRegisterKeepsTheMainMenu_data();
    void unopenableRegisterKeepsTheMainMenu();
    void aboutOverARecordWindowReturnsToIt_data();
    void aboutOverARecordWindowReturnsToIt();

private:
    // A shell past its splash, with the main menu up.
    static MainMenuWindow* mainMenuOf(Shell& shell);
};

MainMenuWindow* TestMainMenu::mainMenuOf(Shell& shell)
{
    shell.start();
    Q_EMIT qobject_cast<SplashWindow*>(shell.window())->handOver();
    (void)QTest::qWaitFor([&] { return qobject_cast<MainMenuWindow*>(shell.window()) != nullptr; }, 1000);
    auto* menu = qobject_cast<MainMenuWindow*>(shell.window());
    if (menu && !QTest::qWaitForWindowActive(menu))
        return nullptr;
    return menu;
}

void TestMainMenu::controlsArePlaced_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("twips");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("inside");
    QTest::newRow("Label1") << "Label1" << QRect(1200, 240, 5655, 615) << "Velmora"
                            << "client";
    QTest::newRow("Frame1") << "Frame1" << QRect(1320, 1080, 5295, 3615) << "Main Menu"
                            << "client";
    QTest::newRow("cmdStockHolder") << "cmdStockHolder" << QRect(2040, 360, 1455, 495) << "StockHolder "
                                    << "Frame1";
    QTest::newRow("cmdStockData") << "cmdStockData" << QRect(2040, 1080, 1455, 495) << "Stock Data"
                                  << "Frame1";
    QTest::newRow("cmdTrd") << "cmdTrd" << QRect(2040, 1800, 1455, 495) << "Transferred Data"
                            << "Frame1";
    QTest::newRow("cmdExit") << "cmdExit" << QRect(2040, 2520, 1455, 495) << "Exit"
                             << "Frame1";
}

void TestMainMenu::controlsArePlaced()
{
    QFETCH(QString, name);
    QFETCH(QRect, twips);
    QFETCH(QString, caption);
    QFETCH(QString, inside);
    MainMenuWindow menu;
    const QWidget* control = menu.findChild<QWidget*>(name);
    QVERIFY(control);
    QCOMPARE(control->geometry(), QRect(twips.x() / 15, twips.y() / 15, twips.width() / 15, twips.height() / 15));
    QCOMPARE(control->parentWidget()->objectName(), inside);
    if (auto* button = qobject_cast<const QPushButton*>(control))
        QCOMPARE(button->text(), caption); // "StockHolder " keeps its trailing blank
    else if (auto* frame = qobject_cast<const QGroupBox*>(control))
        QCOMPARE(frame->title(), caption);
    else
        QCOMPARE(qobject_cast<const QLabel*>(control)->text(), caption);
}

void TestMainMenu::windowSitsAtItsDesignPosition()
{
    MainMenuWindow menu;
    menu.show();
    QVERIFY(QTest::qWaitForWindowExposed(&menu));
    QCOMPARE(menu.windowTitle(), QStringLiteral("Velmora"));
    QVERIFY(!menu.windowIcon().isNull());
    const QWidget* client = menu.centralWidget();
    QCOMPARE(client->size(), QSize(535, 344));
    QCOMPARE(client->mapToGlobal(QPoint(0, 0)), QPoint(260, 205));
    const auto flags = menu.windowFlags();
    QVERIFY(flags & Qt::WindowMinimizeButtonHint);
    QVERIFY(flags & Qt::WindowMaximizeButtonHint);
    QVERIFY(flags & Qt::WindowCloseButtonHint);
    QVERIFY(menu.maximumSize().width() > 535); // sizable

    auto* label = menu.findChild<QLabel*>(QStringLiteral("Label1"));
    QCOMPARE(label->font().pointSizeF(), 18.0);
    QCOMPARE(label->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
}

void TestMainMenu::menusAreTopLevelCommands()
{
    MainMenuWindow menu;
    const QList<QAction*> titles = menu.menuBar()->actions();
    QCOMPARE(titles.size(), 2);
    QCOMPARE(titles[0]->objectName(), QStringLiteral("mmuExit"));
    QCOMPARE(titles[0]->text(), QStringLiteral("Exit"));
    QCOMPARE(titles[1]->objectName(), QStringLiteral("mmuAbout"));
    QCOMPARE(titles[1]->text(), QStringLiteral("About"));
    for (const QAction* title : titles)
        QVERIFY(!title->menu()); // the title itself is the command
}

void TestMainMenu::tabOrderRunsDownTheButtons()
{
    ScriptedDialogs dialogs;
    Shell shell(dialogs, QString());
    MainMenuWindow* menu = mainMenuOf(shell);
    QVERIFY(menu);
    QStringList visited{QApplication::focusWidget()->objectName()};
    for (int i = 0; i < 4; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        visited.append(QApplication::focusWidget()->objectName());
    }
    QCOMPARE(visited, (QStringList{"cmdStockHolder", "cmdStockData", "cmdTrd", "cmdExit", "cmdStockHolder"}));
}

void TestMainMenu::exitEndsTheProgram_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("Exit button") << "cmdExit";
    QTest::newRow("Exit menu") << "mmuExit";
    QTest::newRow("Enter on the focused Exit button") << "enter";
    QTest::newRow("close box") << "close";
}

void TestMainMenu::exitEndsTheProgram()
{
    QFETCH(QString, how);
    ScriptedDialogs dialogs;
    Shell shell(dialogs, QString());
    QSignalSpy ended(&shell, &Shell::finished);
    MainMenuWindow* menu = mainMenuOf(shell);
    QVERIFY(menu);
    if (how == QLatin1String("cmdExit")) {
        QTest::mouseClick(menu->findChild<QPushButton*>(how), Qt::LeftButton);
    } else if (how == QLatin1String("mmuExit")) {
        menu->findChild<QAction*>(how)->trigger();
    } else if (how == QLatin1String("enter")) {
        auto* exit = menu->findChild<QPushButton*>(QStringLiteral("cmdExit"));
        exit->setFocus();
        QTest::keyClick(exit, Qt::Key_Return);
    } else {
        menu->close();
    }
    QTRY_COMPARE(ended.count(), 1);
}

void TestMainMenu::aboutIsModalOverTheMainMenu()
{
    ScriptedDialogs dialogs;
    Shell shell(dialogs, QString());
    QSignalSpy ended(&shell, &Shell::finished);
    MainMenuWindow* menu = mainMenuOf(shell);
    QVERIFY(menu);
    menu->findChild<QAction*>(QStringLiteral("mmuAbout"))->trigger();
    QTRY_VERIFY(shell.about() && shell.about()->isVisible());
    QPointer<AboutWindow> about = shell.about();
    QVERIFY(QTest::qWaitForWindowActive(about));
    QCOMPARE(QApplication::activeModalWidget(), about.data());
    QCOMPARE(shell.window(), menu); // the main menu stays open underneath

    // The main menu takes no input while the about window is up. Clicks and keys go through the
    // window system, as a clerk's would, so that modality applies to them.
    auto* exit = menu->findChild<QPushButton*>(QStringLiteral("cmdExit"));
    const QPoint onExit = exit->mapTo(menu, exit->rect().center());
    QTest::mouseClick(menu->windowHandle(), Qt::LeftButton, {}, onExit);
    exit->setFocus();
    QTest::keyClick(menu->windowHandle(), Qt::Key_Return);
    QCoreApplication::processEvents();
    QCOMPARE(ended.count(), 0);
    QVERIFY(about);

    QTest::keyClick(about->windowHandle(), Qt::Key_Escape);
    QTRY_VERIFY(about.isNull());
    QVERIFY(QTest::qWaitForWindowActive(menu));
    QTest::mouseClick(menu->windowHandle(), Qt::LeftButton, {}, onExit);
    QTRY_COMPARE(ended.count(), 1);
}

void TestMainMenu::recordWindowTakesTheMainMenusPlace_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("window");
    QTest::addColumn<Qt::WindowModality>("modality");
    QTest::addColumn<QString>("field"); // shows the one row of the window's table
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("byMenu"); // left by the Exit menu item, not the button
    QTest::newRow("shareholders") << "cmdStockHolder"
                                  << "frmStockHolder" << Qt::ApplicationModal << "txtStockHolderName"
                                  << "Ann Lee" << false;
    QTest::newRow("certificates") << "cmdStockData"
                                  << "frmStockData" << Qt::ApplicationModal << "txtStockNo"
                                  << "SC-1" << false;
    QTest::newRow("transfers") << "cmdTrd"
                               << "frmTrdData" << Qt::NonModal << "txtTransferredDate"
                               << "2002-03-04" << true;
}

void TestMainMenu::recordWindowTakesTheMainMenusPlace()
{
    QFETCH(QString, button);
    QFETCH(QString, field);
    TempRegister reg;
    QVERIFY(reg.exec("INSERT INTO stock_data (stock_no) VALUES ('SC-1')").isEmpty());
    QVERIFY(reg.exec("INSERT INTO stockholder (stockholder_name) VALUES ('Ann Lee')").isEmpty());
    QVERIFY(reg.exec("INSERT INTO transfer_data (transferred_date) VALUES ('2002-03-04')").isEmpty());
    ScriptedDialogs dialogs;
    Shell shell(dialogs, reg.directory());
    QPointer<MainMenuWindow> menu = mainMenuOf(shell);
    QVERIFY(menu);
    QTest::mouseClick(menu->findChild<QPushButton*>(button), Qt::LeftButton);
    QTRY_VERIFY(menu.isNull());
    auto* window = qobject_cast<RecordWindow*>(shell.window());
    QVERIFY(window);
    QTEST(window->objectName(), "window");
    QTEST(window->windowModality(), "modality");
    QVERIFY(QTest::qWaitForWindowActive(window));
    QTEST(window->findChild<QLineEdit*>(field)->text(), "value");
    QCOMPARE(visibleWindows(), QList<QWidget*>{window});
    QCOMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("cmdNew"));

    // Exit brings back a fresh main menu, in its design state.
    QFETCH(bool, byMenu);
    if (byMenu)
        window->findChild<QAction*>(QStringLiteral("end"))->trigger();
    else
        QTest::mouseClick(window->findChild<QPushButton*>(QStringLiteral("cmdExit")), Qt::LeftButton);
    QTRY_VERIFY(qobject_cast<MainMenuWindow*>(shell.window()));
    menu = qobject_cast<MainMenuWindow*>(shell.window());
    QVERIFY(QTest::qWaitForWindowActive(menu));
    QCOMPARE(visibleWindows(), QList<QWidget*>{menu.data()});
    QCOMPARE(menu->windowModality(), Qt::NonModal);
    QCOMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("cmdStockHolder"));
    QVERIFY(dialogs.messages.isEmpty());
}

void TestMainMenu::unopenableRegisterKeepsTheMainMenu_data()
{
    // A statement run on the register, or "file:" and the bytes that take its place, or "conf:" and a velmora.conf
    // beside it; empty: no file at all; "link": a link to a file in var/ that is not there, as installed before a
    // register is made.
    QTest::addColumn<QString>("damage");
    QTest::addColumn<QString>("reason"); // %1: the tool beside the program, %2: the register's folder
    QTest::newRow("missing file")
        << ""
        << "the file does not exist.\nMake an empty register with:\n'%1' init '%2/stock.mdb'\n";
    QTest::newRow("missing file, through a link")
        << "link"
        << "it is a link to \"%2/var/stock.mdb\", which does not exist.\nMake an empty register with:\n'%1' init "
           "'%2/var/stock.mdb'\n";
    QTest::newRow("missing table") << "DROP TABLE stock_data"
                                   << "the table \"stock_data\" is missing";
    QTest::newRow("missing column") << "ALTER TABLE stock_data DROP COLUMN stock_qty"
                                    << "the table \"stock_data\" has no column \"stock_qty\"";
    QTest::newRow("column named rowid") << "ALTER TABLE stock_data ADD COLUMN rowid TEXT"
                                        << "the table \"stock_data\" has a column named \"rowid\"";
    QTest::newRow("Access-format file") << QStringLiteral("file:\u0000\u0001\u0000\u0000Standard Jet DB\u0000")
                                        << "it is an Access-format register from the earlier version";
    QTest::newRow("damaged file") << "file:SQLite format 3" + QString(4080, QLatin1Char('Z'))
                                  << "the register file is damaged";
    QTest::newRow("velmora.conf, unknown key") << "conf:[register]\nservr = postgresql:///stock\n"
                                               << "velmora.conf\", line 2: unknown key \"servr\"";
    QTest::newRow("velmora.conf, unknown group") << "conf:[server]\nserver = postgresql:///stock\n"
                                                 << "velmora.conf\", line 1: unknown group [server]";
    QTest::newRow("velmora.conf, not a PostgreSQL URI") << "conf:\n[register]\nserver = mysql://host/stock\n"
                                                        << "velmora.conf\", line 3: it is not a PostgreSQL URI";
    QTest::newRow("velmora.conf, a password in the URI")
        << "conf:[register]\nserver = postgresql://clerk:s3cret@host/stock\n"
        << "velmora.conf\", line 2: the URI holds a password";
    QTest::newRow("velmora.conf, a password parameter")
        << "conf:[register]\nserver = postgresql://host/stock?password=s3cret\n"
        << "velmora.conf\", line 2: the URI holds a password";
    QTest::newRow("velmora.conf, a password inside another value")
        << "conf:[register]\nserver = postgresql://host/stock?application_name=desk%20password%3Ds3cret\n"
        << "velmora.conf\", line 2: the URI holds a password";
    QTest::newRow("server not there")
        << "conf:[register]\nserver = postgresql:///stock?host=/nonexistent\n"
        << "Cannot open the register on \"/nonexistent/stock\": the server cannot be reached";
    QTest::newRow("server not there, with a password file, which is no password")
        << "conf:[register]\nserver = postgresql:///stock?host=/nonexistent&passfile=/nonexistent/pgpass\n"
        << "Cannot open the register on \"/nonexistent/stock\": the server cannot be reached";
    QTest::newRow("a primary and a standby, neither there")
        << "conf:[register]\nserver = postgresql:///stock?host=/nonexistent,/nowhere&port=5432,5433\n"
        << "Cannot open the register on \"/nonexistent:5432,/nowhere:5433/stock\": the server cannot be reached";
    QTest::newRow("a primary and a standby in the host part, neither there")
        << "conf:[register]\nserver = postgresql://clerk@%2Fnonexistent,%2Fnowhere:5433/stock\n"
        << "Cannot open the register on \"/nonexistent,/nowhere:5433/stock\": the server cannot be reached";
    QTest::newRow("velmora.conf, a host list with a port that is no number")
        << "conf:[register]\nserver = postgresql://db1:5432,db2:x/stock\n"
        << "velmora.conf\", line 2: it is not a PostgreSQL URI (postgresql://[user@]host[:port][,host[:port]…]/"
           "database): the port \"x\" is not a number from 1 to 65535";
}

void TestMainMenu::unopenableRegisterKeepsTheMainMenu()
{
    QFETCH(QString, damage);
    TempRegister reg;
    if (damage.isEmpty() || damage == "link") {
        QVERIFY(QFile::remove(reg.path()));
        QVERIFY(damage.isEmpty() || QFile::link(reg.directory() + "/var/stock.mdb", reg.path()));
    } else if (damage.startsWith(QLatin1String("conf:"))) {
        QFile file(QDir(reg.directory()).filePath("velmora.conf"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(damage.mid(5).toUtf8());
    } else if (damage.startsWith(QLatin1String("file:"))) {
        QFile file(reg.path());
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(damage.mid(5).toLatin1().replace("SQLite format 3", QByteArray("SQLite format 3\0", 16)));
    } else {
        QCOMPARE(reg.exec(damage), QString());
    }
    ScriptedDialogs dialogs;
    Shell shell(dialogs, reg.directory());
    QPointer<MainMenuWindow> menu = mainMenuOf(shell);
    QVERIFY(menu);
    QTest::mouseClick(menu->findChild<QPushButton*>(QStringLiteral("cmdStockData")), Qt::LeftButton);
    QTRY_COMPARE(dialogs.messages.size(), 1);
    QTRY_VERIFY(qobject_cast<MainMenuWindow*>(shell.window()));
    QCOMPARE(visibleWindows(), QList<QWidget*>{shell.window()});
    QCOMPARE(dialogs.messages[0].icon, Dialogs::Icon::Warning);
    const QString said = dialogs.messages[0].prompt;
    if (!damage.startsWith(QLatin1String("conf:"))) // a configuration's reason names its file or server
        QVERIFY2(said.contains(reg.path()), qPrintable(said));
    QVERIFY2(!said.contains(QLatin1String("s3cret")), qPrintable(said)); // never a password
    QFETCH(QString, reason);
    if (reason.contains("%1"))
        reason = reason.arg(QCoreApplication::applicationDirPath() + "/velmora-register", reg.directory());
    QVERIFY2(said.contains(reason), qPrintable(said));
    QCOMPARE(QFileInfo::exists(reg.path()),
             !damage.isEmpty() && damage != "link"); // a missing register is never created
}

void TestMainMenu::aboutOverARecordWindowReturnsToIt_data()
{
    // Over a modal record window and over the one that is not.
    QTest::addColumn<QString>("button");
    QTest::newRow("certificates") << "cmdStockData";
    QTest::newRow("transfers") << "cmdTrd";
}

void TestMainMenu::aboutOverARecordWindowReturnsToIt()
{
    QFETCH(QString, button);
    TempRegister reg; // empty: the window's activation puts the focus on Add
    ScriptedDialogs dialogs;
    Shell shell(dialogs, reg.directory());
    MainMenuWindow* menu = mainMenuOf(shell);
    QVERIFY(menu);
    QTest::mouseClick(menu->findChild<QPushButton*>(button), Qt::LeftButton);
    QTRY_VERIFY(qobject_cast<RecordWindow*>(shell.window()));
    auto* window = qobject_cast<RecordWindow*>(shell.window());
    QVERIFY(QTest::qWaitForWindowActive(window));
    QCOMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("cmdNew"));
    QTest::mouseClick(window->findChild<QPushButton*>(QStringLiteral("cmdNew")), Qt::LeftButton);
    auto* stockNo = window->findChild<QLineEdit*>(QStringLiteral("txtStockNo"));
    QVERIFY(stockNo->isEnabled());
    stockNo->setFocus();

    window->findChild<QAction*>(QStringLiteral("about"))->trigger();
    QTRY_VERIFY(shell.about() && shell.about()->isVisible());
    QPointer<AboutWindow> about = shell.about();
    QVERIFY(QTest::qWaitForWindowActive(about));
    QCOMPARE(QApplication::activeModalWidget(), about.data());
    QTest::keyClick(about->windowHandle(), Qt::Key_Escape);
    QTRY_VERIFY(about.isNull());
    QVERIFY(QTest::qWaitForWindowActive(window));
    QCOMPARE(shell.window(), window);
    QVERIFY(!stockNo->isEnabled());
    QCOMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("cmdNew"));
}

QTEST_MAIN(TestMainMenu)
#include "tst_mainmenu.moc"
