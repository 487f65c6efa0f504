#pragma once
// What a window cuts off: grid column titles narrower than their text, cell values
// narrower than their text and buttons narrower than their caption, in the fonts they are
// drawn with.

#include "platform/ui/ColorSpeedButton.h"
#include "platform/ui/DBGrid.h"
#include "support/WidgetTextsFit.h"

#include <QFontMetrics>
#include <QHeaderView>
#include <QStringList>
#include <QWidget>

/// One line per cut text of the window's shown grids and buttons: "grid/column: title" or
/// "button: caption".
inline QStringList CutTexts(const QWidget* window)
{
    QStringList cut;
    for (const TwwDBGrid* g : window->findChildren<TwwDBGrid*>()) {
        if (!g->isVisibleTo(window)) continue;
        const QFontMetrics fm(g->horizontalHeader()->font());
        for (int i = 0; i < int(g->Columns().size()); ++i) {
            if (g->isColumnHidden(i)) continue;
            int need = 0;
            for (const QString& line : g->Columns()[size_t(i)].Title.split('\n'))
                need = std::max(need, fm.horizontalAdvance(line));
            if (g->columnWidth(i) < need + 6)
                cut << g->objectName() + '/' + g->Columns()[size_t(i)].FieldName + ": " + g->Columns()[size_t(i)].Title;
        }
    }
    for (const TColorSpeedButton* b : window->findChildren<TColorSpeedButton*>()) {
        if (!b->isVisibleTo(window) || b->Caption().isEmpty()) continue;
        // A caption with its own line break is drawn on lines, wrapped at blanks.
        if (b->Caption().contains('\n')) {
            if (!WidgetTextsFit::SpeedButtonFits(b)) cut << b->objectName() + ": " + b->Caption();
            continue;
        }
        QFont bold = b->font();
        bold.setBold(true);
        if (b->width() < QFontMetrics(bold).horizontalAdvance(b->Caption()))
            cut << b->objectName() + ": " + b->Caption();
    }
    return cut;
}

/// One line per cut value of the window's shown grids: "grid/column: value".  A cell is
/// drawn 2 pixels in from each side, bold in the current row.
inline QStringList CutCellTexts(const QWidget* window)
{
    QStringList cut;
    for (const TwwDBGrid* g : window->findChildren<TwwDBGrid*>()) {
        if (!g->isVisibleTo(window)) continue;
        QFont boldFont = g->font();
        boldFont.setBold(true);
        const QFontMetrics bold(boldFont);
        const QAbstractItemModel* m = g->GridModel();
        for (int i = 0; i < int(g->Columns().size()) && i < m->columnCount(); ++i) {
            if (g->isColumnHidden(i)) continue;
            for (int r = 0; r < m->rowCount(); ++r) {
                const QString text = m->data(m->index(r, i), Qt::DisplayRole).toString();
                if (!text.isEmpty() && bold.horizontalAdvance(text) > g->columnWidth(i) - 4)
                    cut << g->objectName() + '/' + g->Columns()[size_t(i)].FieldName + ": " + text;
            }
        }
    }
    cut.removeDuplicates();
    return cut;
}
