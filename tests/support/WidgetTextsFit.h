#pragma once
// What a shown window cuts off, in the fonts its widgets draw with: labels, buttons and
// check boxes narrower or lower than their text, read-only boxes narrower than their value,
// grid column titles narrower than their lines, and cell values wider than their column.

#include "platform/ui/ColorSpeedButton.h"
#include "platform/ui/DBGrid.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QFontMetrics>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QRegularExpression>
#include <QStringList>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTextDocument>
#include <QWidget>

#include <algorithm>

namespace WidgetTextsFit {

inline QString Named(const QWidget* w)
{
    QString name = w->objectName();
    for (const QWidget* p = w->parentWidget(); name.isEmpty() && p; p = p->parentWidget())
        if (!p->objectName().isEmpty()) name = p->objectName() + "/" + w->metaObject()->className();
    return name;
}

inline QString PlainText(const QLabel* l)
{
    if (l->textFormat() == Qt::RichText || (l->textFormat() == Qt::AutoText && Qt::mightBeRichText(l->text()))) {
        QTextDocument doc;
        doc.setHtml(l->text());
        return doc.toPlainText();
    }
    QString t = l->text();
    if (l->buddy()) t.remove(QRegularExpression("&(?!&)"));
    return t;
}

// A label's text on its lines, as wide and as high as they are drawn.
inline bool LabelFits(const QLabel* l)
{
    const QString text = PlainText(l);
    if (text.trimmed().isEmpty() || l->wordWrap()) return true;
    const QFontMetrics fm(l->font());
    const QRect room = l->contentsRect().adjusted(l->margin(), l->margin(), -l->margin(), -l->margin());
    const QStringList lines = text.split('\n');
    int wide = 0;
    for (const QString& line : lines) wide = std::max(wide, fm.horizontalAdvance(line));
    const int indent = std::max(0, l->indent());
    return wide + indent <= room.width() && fm.height() * lines.size() <= room.height() + 2;
}

// A push button, check box or radio button: its caption beside its indicator or inside
// its frame.
inline bool ButtonFits(const QAbstractButton* b)
{
    QString text = b->text();
    text.remove(QRegularExpression("&(?!&)"));
    if (text.trimmed().isEmpty()) return true;
    const QFontMetrics fm(b->font());
    int need = fm.horizontalAdvance(text);
    if (qobject_cast<const QCheckBox*>(b) || qobject_cast<const QRadioButton*>(b)) {
        const bool check = qobject_cast<const QCheckBox*>(b);
        need += b->style()->pixelMetric(check ? QStyle::PM_IndicatorWidth : QStyle::PM_ExclusiveIndicatorWidth, nullptr, b) +
                b->style()->pixelMetric(check ? QStyle::PM_CheckBoxLabelSpacing : QStyle::PM_RadioButtonLabelSpacing, nullptr, b);
    } else {
        need += 2 * b->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, b) + 2;
        if (!b->icon().isNull()) need += b->iconSize().width() + 4;
    }
    return need <= b->width() && fm.height() <= b->height();
}

// The house button wraps its caption at blanks inside a 3-pixel frame.
inline bool SpeedButtonFits(const TColorSpeedButton* b)
{
    QFont font = b->font();
    const QFontMetrics fm(font);
    const QRect content = b->rect().adjusted(3, 3, -3, -3);
    const QRect need = fm.boundingRect(QRect(0, 0, std::max(1, content.width()), 100000), Qt::TextWordWrap,
                                       CaptionBreakingAtBlanks(b->Caption()));
    return need.width() <= content.width() && need.height() <= content.height() + 2;
}

// A read-only box shows its whole value: nobody can scroll it into view.
inline bool ReadOnlyEditFits(const QLineEdit* e)
{
    if (!e->isReadOnly() || e->text().isEmpty()) return true;
    QStyleOptionFrame option;
    option.initFrom(e);
    option.lineWidth = e->hasFrame() ? e->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, e) : 0;
    const QRect room = e->style()->subElementRect(QStyle::SE_LineEditContents, &option, e)
                           .marginsRemoved(e->textMargins());
    return QFontMetrics(e->font()).horizontalAdvance(e->text()) + 4 <= room.width();
}

/// One line per cut text of the window's shown widgets: "name: text".
inline QStringList TextsCutOff(const QWidget* window)
{
    QStringList cut;
    const auto shown = [window](const QWidget* w) { return w->isVisibleTo(window) && w->width() > 0; };
    for (const QLabel* l : window->findChildren<QLabel*>())
        if (shown(l) && !LabelFits(l)) cut << Named(l) + ": " + PlainText(l);
    for (const QAbstractButton* b : window->findChildren<QAbstractButton*>())
        if (shown(b) && !ButtonFits(b)) cut << Named(b) + ": " + b->text();
    for (const TColorSpeedButton* b : window->findChildren<TColorSpeedButton*>())
        if (shown(b) && !b->Caption().trimmed().isEmpty() && !SpeedButtonFits(b)) cut << Named(b) + ": " + b->Caption();
    for (const QLineEdit* e : window->findChildren<QLineEdit*>())
        if (shown(e) && !ReadOnlyEditFits(e)) cut << Named(e) + ": " + e->text();
    for (const TwwDBGrid* g : window->findChildren<TwwDBGrid*>()) {
        if (!shown(g)) continue;
        const QFontMetrics title(g->horizontalHeader()->font());
        for (int i = 0; i < int(g->Columns().size()); ++i) {
            if (g->isColumnHidden(i) || g->columnWidth(i) <= 0) continue;
            const auto& column = g->Columns()[size_t(i)];
            const QStringList lines = column.Title.split('\n');
            int need = 0;
            for (const QString& line : lines) need = std::max(need, title.horizontalAdvance(line));
            if (g->columnWidth(i) < need + 6 || g->horizontalHeader()->height() < title.height() * lines.size())
                cut << Named(g) + '/' + column.FieldName + ": " + column.Title;
            if (!g->model()) continue;
            const QFontMetrics cells(g->font());
            for (int r = 0; r < std::min(g->model()->rowCount(), 40); ++r) {
                const QString value = g->model()->index(r, i).data(Qt::DisplayRole).toString();
                if (cells.horizontalAdvance(value) + 4 > g->columnWidth(i)) {
                    cut << Named(g) + '/' + column.FieldName + " cell: " + value;
                    break;
                }
            }
        }
    }
    return cut;
}

}  // namespace WidgetTextsFit
