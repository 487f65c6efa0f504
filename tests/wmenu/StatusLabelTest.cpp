// The status label measures its text once, and answers the sizes QLabel answers.

#include "menu/StatusLabel.h"

#include <QApplication>
#include <gtest/gtest.h>

#include <functional>

// Sets up a plain QLabel and a TStatusLabel the same way for each case and expects the same
// sizeHint and minimumSizeHint from both. The QLabel is the yardstick, so no pixel size is written
// down and the cases hold for whatever font and style the machine has. Settings go in before any
// text, then both labels take the same two texts in turn.
TEST(StatusLabel, AnswersTheSizesOfAPlainLabel)
{
    const struct {
        const char* what;
        const char* text;
        // Takes a QLabel&, so one function configures both labels, and TStatusLabel has to stay a
        // QLabel for the call to compile.
        std::function<void(QLabel&)> set;
    } cases[] = {
        {"a count", "12 Products found", [](QLabel&) {}},
        {"empty", "", [](QLabel&) {}},
        {"one character", "7", [](QLabel&) {}},
        {"an export's progress", "3 of 120:  BENTONITE GEL (O'BRIEN) weight 22.68", [](QLabel&) {}},
        {"a tab", "4\tProducts", [](QLabel&) {}},
        {"two lines", "Processing\nCompleted.", [](QLabel&) {}},
        {"accented", "Überprüfung Ölbohrung", [](QLabel&) {}},
        {"rich text", "<b>12</b> Products found", [](QLabel&) {}},
        {"a margin", "12 Products found", [](QLabel& l) { l.setMargin(4); }},
        {"contents margins", "12 Products found", [](QLabel& l) { l.setContentsMargins(3, 1, 6, 2); }},
        {"right aligned", "12 Products found", [](QLabel& l) { l.setAlignment(Qt::AlignRight | Qt::AlignVCenter); }},
        {"centred", "12 Products found", [](QLabel& l) { l.setAlignment(Qt::AlignCenter); }},
        {"a minimum width", "12", [](QLabel& l) { l.setMinimumWidth(90); }},
        {"a bigger bold font", "12 Products found", [](QLabel& l) {
             QFont f = l.font();
             // Relative to the label's own font: 9 points become 14.
             f.setPointSize(f.pointSize() + 5);
             f.setBold(true);
             l.setFont(f);
         }},
        {"a frame", "12 Products found", [](QLabel& l) { l.setFrameShape(QFrame::Box); }},
        {"an indent", "12 Products found", [](QLabel& l) { l.setIndent(8); }},
        {"wrapped", "Report Creation Aborted. Report Creation Aborted.", [](QLabel& l) { l.setWordWrap(true); }},
        {"plain format", "<b>12</b>", [](QLabel& l) { l.setTextFormat(Qt::PlainText); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh pair per case keeps one case's margin or font out of the next.
        QLabel plain;
        TStatusLabel status;
        c.set(plain);
        c.set(status);
        // A label keeps its settings across texts: measured before and after a change.
        for (const QString& text : {QStringLiteral("1 Products found"), QString::fromUtf8(c.text)}) {
            plain.setText(text);
            status.setText(text);
            // On the second pass the text has changed, for example from "1 Products found" to "12
            // Products found", so a size kept from the first text would show up here.
            EXPECT_EQ(status.sizeHint(), plain.sizeHint()) << text.toStdString();
            EXPECT_EQ(status.minimumSizeHint(), plain.minimumSizeHint()) << text.toStdString();
        }
    }
}
