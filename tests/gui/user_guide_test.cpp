// SPDX-License-Identifier: MIT
// Help > Tarnwick Help opens the guide built with the program, and says where it looked
// when there is none; the guide and the command-line reference name only menu items,
// commands and options that exist.
#include <QAction>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QMenuBar>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTest>
#include <QUrl>

#include "app/command_ids.h"
#include "app/user_guide.h"
#include "gui_build_config.h"
#include "support/app_fixture.h"

namespace {

// Stands in for the desktop's browser: records what it is asked to open.
class BrowserStandIn : public QObject {
    Q_OBJECT
public:
    // Qt calls the handler by the name "open", so the slot must keep that name and its QUrl
    // parameter. The registration covers file URLs and holds for the whole process, which is why
    // the destructor has to undo it.
    BrowserStandIn() { QDesktopServices::setUrlHandler(QStringLiteral("file"), this, "open"); }
    ~BrowserStandIn() override { QDesktopServices::unsetUrlHandler(QStringLiteral("file")); }
    QList<QUrl> opened;
public slots:
    void open(const QUrl& url) { opened << url; }
};

// Clears the test's guide locations however the test ends.
struct GuideCandidatesForTest {
    // Assigns to a list shared by the whole process. If it were not emptied again, later tests
    // that expect the built guide would still search these places.
    explicit GuideCandidatesForTest(const QStringList& candidates) { help::GuideCandidatesForTests() = candidates; }
    ~GuideCandidatesForTest() { help::GuideCandidatesForTests().clear(); }
};

// A file that cannot be opened gives the same empty string as an empty file, so the documentation
// tests check for emptiness before they look for anything in the text.
QString ReadText(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return QString();
    return QString::fromUtf8(file.readAll());
}

QString SourceFile(const QString& name) { return QStringLiteral(TARNWICK_SOURCE_DIR "/") + name; }

// A menu item's text as the guide writes it: no mnemonic, no shortcut.
QString Plain(QString text) {
    // The shortcut follows a tab in the same text, so "Tarnwick &Help\tF1" comes out as "Tarnwick
    // Help".
    text = text.section(u'\t', 0, 0);
    text.remove(u'&');
    return text;
}

// Adds a path for each item and then descends into its submenu with that path as the new prefix.
// The set is passed by reference through the recursion, so several calls can add to one
// collection.
void CollectMenuPaths(const QMenu* menu, const QString& prefix, QSet<QString>& paths) {
    for (QAction* action : menu->actions()) {
        if (action->isSeparator() || action->text().isEmpty()) continue;
        const QString path = prefix + QStringLiteral(" > ") + Plain(action->text());
        paths << path;
        if (action->menu()) CollectMenuPaths(action->menu(), path, paths);
    }
}

// A menu's title serves only as the prefix and is not a path of its own: "Help" gives "Help >
// Tarnwick Help" but no plain "Help".
void CollectMenuPaths(const QMenuBar* bar, QSet<QString>& paths) {
    for (QAction* action : bar->actions())
        if (action->menu()) CollectMenuPaths(action->menu(), Plain(action->text()), paths);
}

// Every bold "Menu > Item" of a Markdown text, its line breaks read as spaces.
QStringList MenuPathsIn(const QString& markdown) {
    // Done before the search, so that a bold phrase wrapped after "Help >" still contains " > "
    // with single spaces and compares equal to the collected path.
    const QString text = QString(markdown).replace(QRegularExpression(QStringLiteral("\\s+")), QStringLiteral(" "));
    QStringList paths;
    static const QRegularExpression bold(QStringLiteral("\\*\\*([^*]+?)\\*\\*"));
    for (auto match = bold.globalMatch(text); match.hasNext();) {
        const QString phrase = match.next().captured(1).trimmed();
        // Bold text without the separator is ordinary emphasis.
        if (phrase.contains(QStringLiteral(" > "))) paths << phrase;
    }
    return paths;
}

// The command lines of `program` in a Markdown text: in code blocks and code spans, each
// cut at a pipe, "&&", ";" or a comment. "[--json | --csv]" is a choice, not a pipe.
QStringList CommandLinesIn(const QString& markdown, const QString& program) {
    QStringList code;
    for (const QString& line : markdown.split(u'\n')) {
        // An indented line is taken whole, and its code spans are added as well. Such a command
        // may be listed twice, which only repeats a check.
        if (line.startsWith(QStringLiteral("    "))) code << line;
        static const QRegularExpression span(QStringLiteral("`([^`]+)`"));
        for (auto match = span.globalMatch(line); match.hasNext();) code << match.next().captured(1);
    }
    // The program name must stand at the start or after a space or slash, and end at a space or
    // the end of the piece. So "./build/tarnwick-cli solve" is found, while a search for
    // "tarnwick" does not stop at "tarnwick-cli".
    const QRegularExpression start(QStringLiteral("(?:^|[\\s/])") + QRegularExpression::escape(program) +
                                   QStringLiteral("(?=\\s|$)"));
    static const QRegularExpression end(QStringLiteral("&&|;| #| \\| (?!-)"));
    QStringList lines;
    for (const QString& piece : code) {
        // One piece can hold several calls. In "tarnwick-cli solve a.tkw && tarnwick-cli sweep
        // b.tkw" the first match is cut at "&&" and gives "solve a.tkw", the second gives "sweep
        // b.tkw".
        for (auto match = start.globalMatch(piece); match.hasNext();) {
            QString rest = piece.mid(match.next().capturedEnd());
            const qsizetype stop = rest.indexOf(end);
            if (stop >= 0) rest.truncate(stop);
            lines << rest.trimmed();
        }
    }
    return lines;
}

QString Run(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    // A program that does not start or is not done within 30 seconds gives an empty text. The exit
    // code and the error output are not looked at.
    if (!process.waitForFinished(30000)) return QString();
    return QString::fromUtf8(process.readAllStandardOutput());
}

QSet<QString> OptionsIn(const QString& text) {
    QSet<QString> options;
    // A lower-case value stays part of the option, while an upper-case placeholder is left off:
    // "--sort=name" is kept whole, "--out=FILE" becomes "--out".
    static const QRegularExpression option(QStringLiteral("--[a-z][a-z-]*(?:=[a-z-]+)?"));
    for (auto match = option.globalMatch(text); match.hasNext();) options << match.next().captured();
    return options;
}

// The commands `tarnwick-cli --help` lists: the first word of each line under "Commands:".
QStringList CliCommands(const QString& help) {
    QStringList commands;
    bool listing = false;
    for (const QString& line : help.split(u'\n')) {
        // Only a line that is exactly the heading starts the list; the first blank line after it
        // ends the list, so options described further down are not taken for commands.
        if (line == QStringLiteral("Commands:")) {
            listing = true;
            continue;
        }
        if (!listing) continue;
        if (line.trimmed().isEmpty()) break;
        commands << line.trimmed().section(u' ', 0, 0);
    }
    return commands;
}

// What is wrong with one command line: an unknown command or option, or nothing.
QString CheckCommandLine(const QString& line, const QStringList& commands, const QSet<QString>& options,
                         bool needsCommand) {
    bool commandSeen = false;
    for (QString token : line.split(u' ', Qt::SkipEmptyParts)) {
        // Usage notation may wrap an option in brackets: "[--json" has to become "--json" before
        // it is looked up.
        token.remove(u'[').remove(u']');
        if (token.startsWith(QStringLiteral("--"))) {
            const QString option = token.section(u'=', 0, 0);
            // Either the whole token or the part before "=" may be known. If the help gives
            // "--out=FILE", the set holds "--out" and "--out=week.csv" passes. If it gives only
            // "--sort=name", then "--sort=price" is reported.
            if (!options.contains(token) && !options.contains(option)) return QStringLiteral("unknown option ") + token;
        } else if (needsCommand && !commandSeen) {
            // Only the first word that is no option is checked as a command. The words after it
            // may be file names, values or the bar between two choices, and are passed over.
            if (!commands.contains(token)) return QStringLiteral("unknown command ") + token;
            commandSeen = true;
        }
    }
    return QString();
}

}  // namespace

// Four of the tests start the application in a fixture of their own. The last two need no window:
// they run the built programs with --help and compare the output with documents from the source
// tree.
class UserGuideTest : public QObject {
    Q_OBJECT
private slots:
    void helpOpensTheBuiltGuideWithF1();
    void missingGuideSaysWhereItLooked();
    void guideThatNoBrowserTakesIsReported();
    void guideNamesOnlyRealMenuItems();
    void commandLinesUseRealCommandsAndOptions();
    void everyCliCommandAndOptionIsDocumented();
};

void UserGuideTest::helpOpensTheBuiltGuideWithF1() {
    AppFixture fx;
    BrowserStandIn browser;
    const QStringList helpMenu{"Tarnwick &Help\tF1", "&About Tarnwick..."};
    // Reads the menu anew at each call, because the test compares it both before and after a plan
    // is opened. Help is taken to be the last menu of the bar.
    const auto helpItems = [&fx] {
        QStringList texts;
        for (QAction* action : fx.Frame().menuBar()->actions().constLast()->menu()->actions())
            if (!action->isSeparator()) texts << action->text();
        return texts;
    };
    QCOMPARE(helpItems(), helpMenu);
    QCOMPARE(fx.Frame().ActionFor(ID_HELP_FINDER)->shortcuts(), QList<QKeySequence>{QKeySequence(Qt::Key_F1)});

    // A test runs from the build folder: the guide is that build's, and it was built.
    const QString guide = QStringLiteral(TARNWICK_BUILD_GUIDE);
    QCOMPARE(help::GuideCandidates(), QStringList{guide});
    QVERIFY2(QFileInfo(guide).isFile(), qPrintable(guide));
    QVERIFY(ReadText(guide).contains(QStringLiteral("<h2 id=\"your-first-plan\">Your first plan</h2>")));

    fx.Frame().activateWindow();
    // Qt triggers a window's shortcuts only while that window is active, so the key press would be
    // lost without this wait.
    QVERIFY(QTest::qWaitForWindowActive(&fx.Frame()));
    QTest::keyClick(&fx.Frame(), Qt::Key_F1);
    // Comparing the whole list also shows that one key press opened the guide once.
    QCOMPARE(browser.opened, QList<QUrl>{QUrl::fromLocalFile(guide)});

    // The same from the menu, with a plan open (menu 130).
    QVERIFY(fx.NewPlan());
    QCOMPARE(helpItems(), helpMenu);
    QVERIFY(fx.Command(ID_HELP_FINDER));
    QCOMPARE(browser.opened.size(), 2);
    QCOMPARE(browser.opened.constLast(), QUrl::fromLocalFile(guide));
    QVERIFY(fx.env.messages.isEmpty());
}

void UserGuideTest::missingGuideSaysWhereItLooked() {
    AppFixture fx;
    BrowserStandIn browser;
    // Both places lie in the environment's temporary folder, where neither file exists yet.
    const QStringList looked{fx.env.Path(QStringLiteral("share/doc/tarnwick/html/index.html")),
                             fx.env.Path(QStringLiteral("usr/share/doc/tarnwick/html/index.html"))};
    GuideCandidatesForTest candidates(looked);
    QVERIFY(fx.Command(ID_HELP_FINDER));
    QVERIFY(browser.opened.isEmpty());
    QCOMPARE(fx.env.messages,
             QStringList{"The Tarnwick Help was not found. It was looked for in:\n" + looked.join(u'\n')});

    // The first place that has it wins.
    QVERIFY(QDir().mkpath(QFileInfo(looked[1]).path()));
    QFile page(looked[1]);
    // An empty file is enough, since the program is only expected to find it and pass it on.
    QVERIFY(page.open(QIODevice::WriteOnly));
    page.close();
    QVERIFY(fx.Command(ID_HELP_FINDER));
    QCOMPARE(browser.opened, QList<QUrl>{QUrl::fromLocalFile(looked[1])});
    // The one message is from the first attempt; the successful one added none.
    QCOMPARE(fx.env.messages.size(), 1);
}

void UserGuideTest::guideThatNoBrowserTakesIsReported() {
    // Offscreen, with no stand-in, there is no browser to take the page.
    AppFixture fx;
    QVERIFY(fx.Command(ID_HELP_FINDER));
    QCOMPARE(fx.env.messages, QStringList{"The Tarnwick Help could not be opened: no browser took " +
                                          QStringLiteral(TARNWICK_BUILD_GUIDE) + "."});
}

void UserGuideTest::guideNamesOnlyRealMenuItems() {
    AppFixture fx;
    QSet<QString> menuPaths;
    CollectMenuPaths(fx.Frame().menuBar(), menuPaths);
    QVERIFY(fx.NewPlan());
    // Collected a second time because the bar may offer other menus once a plan is open. The set
    // then holds the items of both states, and the documents may name either.
    CollectMenuPaths(fx.Frame().menuBar(), menuPaths);
    QVERIFY(menuPaths.contains(QStringLiteral("Plan > What-If...")));

    for (const QString& name : {QStringLiteral("docs/guide.md"), QStringLiteral("README.md")}) {
        const QString text = ReadText(SourceFile(name));
        QVERIFY2(!text.isEmpty(), qPrintable(name));
        const QStringList named = MenuPathsIn(text);
        // Guards against a search that finds nothing, which would let the loop below pass without
        // a check. The README is not required to name a menu item.
        if (name == QStringLiteral("docs/guide.md")) {
            QVERIFY(named.contains(QStringLiteral("File > New")));
            QVERIFY(named.contains(QStringLiteral("Help > Tarnwick Help")));
        }
        for (const QString& path : named)
            QVERIFY2(menuPaths.contains(path), qPrintable(name + ": no menu item " + path));
    }
}

void UserGuideTest::commandLinesUseRealCommandsAndOptions() {
    // The known commands and options come from the program's own help output, so the documents are
    // compared with what was built and not with a list kept here.
    const QString cliHelp = Run(QStringLiteral(TARNWICK_BUILD_SOLVER_PROGRAM), {QStringLiteral("--help")});
    const QStringList commands = CliCommands(cliHelp);
    QVERIFY2(commands.contains(QStringLiteral("solve")) && commands.contains(QStringLiteral("sweep")),
             qPrintable(cliHelp));
    // These two count as known whether or not the help text lists them.
    const QSet<QString> cliOptions = OptionsIn(cliHelp) + QSet<QString>{"--help", "--version"};
    const QString guiHelp = Run(QStringLiteral(TARNWICK_GUI_PROGRAM), {QStringLiteral("--help")});
    const QSet<QString> guiOptions = OptionsIn(guiHelp);
    QVERIFY2(guiOptions.contains(QStringLiteral("--screenshot")), qPrintable(guiHelp));

    int checked = 0;
    for (const QString& name : {QStringLiteral("docs/guide.md"), QStringLiteral("docs/cli.md"),
                                QStringLiteral("docs/contributing.md"), QStringLiteral("docs/database.md"),
                                QStringLiteral("README.md")}) {
        const QString text = ReadText(SourceFile(name));
        QVERIFY2(!text.isEmpty(), qPrintable(name));
        for (const QString& line : CommandLinesIn(text, QStringLiteral("tarnwick-cli"))) {
            // A bare mention of the program's name in a code span leaves nothing to check and is
            // not counted.
            if (line.isEmpty()) continue;
            // A line such as "--help" names no command, so none is asked for.
            const bool helpOrVersion = line.startsWith(QStringLiteral("--"));
            const QString fault = CheckCommandLine(line, commands, cliOptions, !helpOrVersion);
            QVERIFY2(fault.isEmpty(), qPrintable(name + ": tarnwick-cli " + line + ": " + fault));
            ++checked;
        }
        // The GUI program takes no command here, so only options are checked and other words, such
        // as a plan's file name, pass.
        for (const QString& line : CommandLinesIn(text, QStringLiteral("tarnwick"))) {
            const QString fault = CheckCommandLine(line, {}, guiOptions, false);
            QVERIFY2(fault.isEmpty(), qPrintable(name + ": tarnwick " + line + ": " + fault));
        }
    }
    // If the patterns stopped matching the documents, the loops would run zero times and
    // everything would seem to be in order.
    QVERIFY(checked > 0);
    // A made-up command or option is caught.
    QVERIFY(!CheckCommandLine(QStringLiteral("slove week1.tkw"), commands, cliOptions, true).isEmpty());
    QVERIFY(!CheckCommandLine(QStringLiteral("solve week1.tkw --xml"), commands, cliOptions, true).isEmpty());
}

void UserGuideTest::everyCliCommandAndOptionIsDocumented() {
    const QString cliHelp = Run(QStringLiteral(TARNWICK_BUILD_SOLVER_PROGRAM), {QStringLiteral("--help")});
    const QString reference = ReadText(SourceFile(QStringLiteral("docs/cli.md")));
    // Manual page source writes a literal hyphen as "\-", so "\-\-json" has to be turned into
    // "--json" before names can be compared.
    const QString manual = ReadText(SourceFile(QStringLiteral("packaging/tarnwick-cli.1"))).replace(QStringLiteral("\\-"), QStringLiteral("-"));
    QVERIFY(!reference.isEmpty() && !manual.isEmpty());
    for (const QString& command : CliCommands(cliHelp)) {
        // The space after the command keeps a longer word from counting: "tarnwick-cli solver"
        // does not document "solve".
        QVERIFY2(reference.contains(QStringLiteral("tarnwick-cli ") + command + u' '),
                 qPrintable("docs/cli.md lacks " + command));
        // The command must open a line set with the .B or .BI macro, with or without a quote, as
        // in .BI "solve " file. Mentioning it in running text is not enough.
        QVERIFY2(manual.contains(QRegularExpression(QStringLiteral("^\\.BI? \"?") + command + QStringLiteral("[ \"]"),
                                                    QRegularExpression::MultilineOption)),
                 qPrintable("the manual page lacks " + command));
    }
    for (const QString& option : OptionsIn(cliHelp)) {
        // An option is searched as it was collected, so one listed with a fixed value must appear
        // with that value.
        QVERIFY2(reference.contains(option), qPrintable("docs/cli.md lacks " + option));
        QVERIFY2(manual.contains(option), qPrintable("the manual page lacks " + option));
    }
}

QTEST_MAIN(UserGuideTest)
#include "user_guide_test.moc"
