#include "app/MyMessages.h"
#include "app/Session.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

TEST(MessageBox, ButtonSetsCaptionsAndResults)
{
    struct Case {
        int buttons;
        QStringList captions;
        const char* press;  // caption pressed
        int result;
    };
    const Case cases[] = {
        {mbOK, {"&Press Enter to continue"}, "&Press Enter to continue", mrOk},
        {mbYes | mbNo, {"&Yes", "&No"}, "&Yes", mrYes},
        {mbYes | mbNo, {"&Yes", "&No"}, "&No", mrNo},
        {mbNo | mbOK, {"&No", "&Yes"}, "&Yes", mrOk},
        {mbNo | mbOK, {"&No", "&Yes"}, "&No", mrNo},
        {mbRetry, {"&Retry"}, "&Retry", mrRetry},
        {mbOK | mbCancel, {"&Yes", "&Cancel"}, "&Cancel", mrCancel},
        {0, {"&Press Enter to continue"}, "&Press Enter to continue", mrOk},
    };
    for (const Case& c : cases) {
        TMessageBoxRecorder rec(QString::fromLatin1(c.press));
        const int result = ShowMessageBox(QStringLiteral("Text"), mtInformation, c.buttons, 0);
        ASSERT_EQ(rec.Calls().size(), 1u);
        EXPECT_EQ(rec.Calls()[0].ButtonCaptions, c.captions) << "set " << c.buttons;
        EXPECT_EQ(result, c.result) << "set " << c.buttons << " pressing " << c.press;
    }
}

TEST(MessageBox, RealDialogReturnsTheButtonClicked)
{
    // No hook: the modal dialog really shows, and a click on "&Yes" of set 6 gives OK.
    QTimer::singleShot(50, [] {
        auto* d = qobject_cast<TMessageDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(d, nullptr);
        d->Button(QStringLiteral("&Yes"))->click();
    });
    EXPECT_EQ(ShowMessageBox(QStringLiteral("Delete it?"), mtConfirmation, mbNo | mbOK, 0), mrOk);

    // Esc on a lone OK presses it; Esc on a lone Retry does nothing until Retry is pressed.
    QTimer::singleShot(50, [] {
        QTest::keyClick(QApplication::activeModalWidget(), Qt::Key_Escape);
    });
    EXPECT_EQ(ShowMessageBox(QStringLiteral("Done"), mtInformation, mbOK, 0), mrOk);
    QTimer::singleShot(50, [] {
        auto* d = qobject_cast<TMessageDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(d, nullptr);
        QTest::keyClick(d, Qt::Key_Escape);
        QTimer::singleShot(50, [d] {
            EXPECT_TRUE(d->isVisible()) << "Esc closed a box without a cancel button";
            d->Button(QStringLiteral("&Retry"))->click();
        });
    });
    EXPECT_EQ(ShowMessageBox(QStringLiteral("Bad value"), mtError, mbRetry, 777), mrRetry);
}

TEST(MessageBox, LongLinesAreCutAtBlanksNothingLostOrRepeated)
{
    struct Case { QString text; QList<int> lengths; };
    const QString words = QString("abcdefghi ").repeated(25);  // 250 characters
    const Case cases[] = {
        {QString(250, u'x'), {100, 100, 50}},
        {words, {100, 100, 50}},
        {QString(99, u'a') + u' ' + QString(10, u'b'), {100, 10}},
        {QString(100, u'a') + u' ' + QString(10, u'b'), {100, 11}},
        {QStringLiteral("one\rtwo\r\nthree"), {3, 3, 5}},
        {QString(), {0}},
    };
    for (const Case& c : cases) {
        const QStringList lines = MessageBoxLines(c.text);
        QList<int> lengths;
        for (const QString& l : lines)
            lengths << int(l.size());
        EXPECT_EQ(lengths, c.lengths) << c.text.left(30).toStdString();
        if (!c.text.contains(u'\r'))
            EXPECT_EQ(lines.join(QString()), c.text) << "characters lost or shown twice";
    }
}

TEST(MessageBox, LooksAsTheTypeSays)
{
    struct Case { int type; const char* caption; QColor colour; bool icon; };
    const Case cases[] = {
        {mtWarning, "  Warning", Qt::black, true},
        {mtError, "  Error", QColor(0x80, 0, 0), true},
        {mtInformation, "  Information", QColor(0, 0, 0x80), true},
        {mtConfirmation, "  Confirmation", QColor(0, 0, 0x80), true},
        {mtCustom, "  QVN test", QColor(0, 0, 0x80), false},
    };
    for (const Case& c : cases) {
        TMessageDialog d(QStringLiteral("Hello"), c.type, mbOK, 0);
        EXPECT_EQ(d.windowTitle(), QString::fromLatin1(c.caption));
        EXPECT_EQ(d.palette().color(QPalette::WindowText), c.colour) << c.caption;
        EXPECT_EQ(d.palette().color(QPalette::Window), QColor(Qt::white)) << c.caption;
        EXPECT_EQ(d.IconLabel() != nullptr, c.icon) << c.caption;
        EXPECT_TRUE(d.font().bold());
        EXPECT_GE(d.font().pointSizeF(), 9.0);
        EXPECT_TRUE(d.windowFlags() & Qt::WindowStaysOnTopHint);
    }
}

TEST(MessageBox, LayoutFollowsTextButtonsAndZoom)
{
    const int saved = ScreenZoom;
    ScreenZoom = 100;
    TMessageDialog small(QString(40, u'W'), mtWarning, mbNo | mbOK, 0);
    ScreenZoom = 150;
    TMessageDialog zoomed(QString(40, u'W'), mtWarning, mbNo | mbOK, 0);
    ScreenZoom = saved;
    EXPECT_GT(zoomed.width(), small.width() * 13 / 10);
    EXPECT_GT(zoomed.height(), small.height() * 13 / 10);

    for (const TMessageDialog* d : {&small, &zoomed}) {
        QPushButton* no = d->Button(QStringLiteral("&No"));
        QPushButton* yes = d->Button(QStringLiteral("&Yes"));
        // Even gaps beside and between the buttons, all on one row under the text.
        const int left = no->x();
        const int middle = yes->x() - (no->x() + no->width());
        const int right = d->width() - (yes->x() + yes->width());
        EXPECT_LE(std::abs(left - middle), 1);
        EXPECT_LE(std::abs(right - middle), 2);
        EXPECT_EQ(no->y(), yes->y());
        EXPECT_GE(no->y(), d->TextLabel()->geometry().bottom());
        EXPECT_LT(yes->geometry().bottom(), d->height());
        // The text fits on its label without wrapping.
        EXPECT_GE(d->TextLabel()->width(),
                  d->TextLabel()->fontMetrics().horizontalAdvance(QString(40, u'W')));
    }

    // The lone button is as wide as its long caption needs.
    TMessageDialog one(QStringLiteral("x"), mtInformation, mbOK, 0);
    QPushButton* b = one.Button(QStringLiteral("Press Enter to continue"));
    ASSERT_NE(b, nullptr);
    EXPECT_GE(b->width(), b->fontMetrics().horizontalAdvance(QStringLiteral("Press Enter to continue")) + 20);
    EXPECT_GE(one.width(), b->width() + 32);
}

TEST(MessageBox, LabelHoldsItsWholeTextAtEveryZoom)
{
    // The label must be as tall as the text laid out in the label's own font, or the last
    // line is cut off ("Bad Login Attempt", the connect error).
    const QString word = QStringLiteral("Quantity");
    QStringList lines;
    for (int i = 1; i <= 8; ++i)
        lines << word + QString::number(i);
    struct Case { const char* name; QString text; int type; int buttons; };
    QList<Case> cases;
    for (int n = 1; n <= 8; ++n)
        cases.append({"lines", lines.mid(0, n).join(u'\r'), mtWarning, mbOK});
    cases.append({"long word", QString(250, u'W'), mtError, mbOK});
    cases.append({"CR LF", QStringLiteral("Connect failed\r\nServer 127.0.0.1\r\n\r\nTry again"), mtError, mbRetry});
    cases.append({"LF", QStringLiteral("one\ntwo\nthree\nfour"), mtInformation, mbNo | mbOK});
    cases.append({"login", QStringLiteral("Login\r Bad Login Attempt\rYour User Name or Password can not be validated."),
                  mtError, mbOK});
    cases.append({"trailing break", QStringLiteral("Changes pending\r"), mtWarning, mbOK});
    cases.append({"descenders", QStringLiteral("gjpqy\rgjpqy\rgjpqy"), mtConfirmation, mbYes | mbNo});

    const int saved = ScreenZoom;
    for (const int zoom : {100, 110, 150}) {
        ScreenZoom = zoom;
        for (const Case& c : cases) {
            SCOPED_TRACE(QStringLiteral("%1 at %2%").arg(QLatin1String(c.name)).arg(zoom).toStdString());
            TMessageDialog d(c.text, c.type, c.buttons, 0);
            const QLabel* label = d.TextLabel();
            const QRect laidOut = label->fontMetrics().boundingRect(
                QRect(0, 0, 100000, 100000), int(label->alignment()), label->text());
            EXPECT_GE(label->contentsRect().height(), laidOut.height());
            EXPECT_GE(label->contentsRect().width(), laidOut.width());
            EXPECT_EQ(label->text().count(u'\n') + 1, d.Lines().size());
            // Nothing under the buttons and nothing off the box.
            const QPushButton* b = qobject_cast<const QPushButton*>(d.ButtonCaptions().isEmpty()
                ? nullptr : d.Button(d.ButtonCaptions().first()));
            ASSERT_NE(b, nullptr);
            EXPECT_LE(label->geometry().bottom(), b->geometry().top());
            EXPECT_LE(b->geometry().bottom(), d.height());
            EXPECT_LE(label->geometry().right(), d.width());
        }
    }
    ScreenZoom = saved;
}

TEST(ParseFloatOr, FixedFormatOrDefault)
{
    struct Case { const char* text; double def; double want; };
    const Case cases[] = {
        {" 12.5 ", 0, 12.5}, {"12,5", 7, 7}, {"", 3, 3}, {"abc", -1, -1}, {"-0.25", 0, -0.25},
        {"1e3", 0, 1000}, {"1,000", 9, 9}, {"inf", 4, 4}, {"nan", 4, 4}, {"12.5x", 2, 2},
        {".5", 0, 0.5}, {"+3", 0, 3},
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(ParseFloatOr(QString::fromLatin1(c.text), c.def), c.want) << c.text;
}

TEST(Scrambler, RoundTripsAndPassesPlainTextThrough)
{
    const QString texts[] = {
        QStringLiteral("ADMIN"), QStringLiteral("pa'ss\"word"), QStringLiteral("tab\there"),
        QStringLiteral("Größe Çé ĳ 日本"), QStringLiteral("a"), QStringLiteral(" spaces "),
        QString(200, u'z'), QStringLiteral("'''"),
    };
    for (const QString& t : texts) {
        const QString s = ScrambleText(t);
        EXPECT_NE(s, t);
        for (QChar c : s)
            EXPECT_TRUE(c.isLetter() && c.unicode() < 128) << "not plain ASCII: " << s.toStdString();
        EXPECT_EQ(UnscrambleText(s), t) << t.toStdString();
        EXPECT_EQ(ShiftCharsDown(ShiftCharsUp(t)), t);
        EXPECT_NE(ShiftCharsUp(t), t);
    }
    const QString plain[] = {
        QString(), QStringLiteral("a"), QStringLiteral("aa"), QStringLiteral("ADMIN"),
        QStringLiteral("dABd"), QStringLiteral("hello world"), QStringLiteral("kAAAk"),
        ScrambleText(QStringLiteral("x")).replace(1, 1, u'Z'),
    };
    for (const QString& t : plain)
        EXPECT_EQ(UnscrambleText(t), t) << t.toStdString();
    EXPECT_EQ(ScrambleText(QString()), QString());
}
