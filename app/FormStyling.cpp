#include "app/FormStyling.h"
#include "app/GridFit.h"

#include "ThinNet/ThinCustomDataset.h"
#include "app/MyMessages.h"
#include "app/Session.h"
#include "app/Utils.h"
#include "platform/data/DataSet.h"
#include "platform/data/Field.h"
#include "platform/report/ReportFonts.h"
#include "platform/ui/ColorSpeedButton.h"
#include "platform/ui/DBControls.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/FormHooks.h"
#include "platform/ui/PageControl.h"
#include "platform/ui/StatusBar.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QFontDatabase>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QScopedValueRollback>
#include <QStatusBar>
#include <QStyle>
#include <algorithm>
#include <vector>
#include <cmath>

QString ScreenFontName = QStringLiteral("Arial");
bool AlternatingRowColoring = false;
int ClientSocketPort = 0;

QString ScreenFontFace(const QString& name)
{
    const QString trimmed = name.trimmed();
    if (!trimmed.isEmpty() && QFontDatabase::families().contains(trimmed, Qt::CaseInsensitive))
        return trimmed;
    return qvn::report::MapFontFace(trimmed);
}

void ApplyProgramFonts()
{
    const QFont current = QApplication::font();
    QFont font(ScreenFontFace(ScreenFontName));
    font.setPointSizeF(current.pointSizeF() > 0 ? current.pointSizeF() : 9);
    if (current != font)
        QApplication::setFont(font);
    QFont menu(font);
    menu.setBold(true);
    for (const char* kind : {"QMenu", "QMenuBar"})
        if (QApplication::font(kind) != menu)
            QApplication::setFont(menu, kind);
}

int SupportUserUniqueNum()
{
    // Kept shifted so the number does not stand in the program as plain text.
    static const int number = ShiftCharsDown(QStringLiteral("4")).toInt();
    return number;
}

namespace {

// a * b / c in 64 bits, rounded half away from zero.
int MulDiv(int a, int b, int c)
{
    if (c == 0)
        return -1;
    const long long p = static_cast<long long>(a) * b;
    const long long q = (std::llabs(p) * 2 + std::llabs(c)) / (2 * std::llabs(c));
    return int((p < 0) != (c < 0) ? -q : q);
}

QColor Channels(int r, int g, int b)
{
    return QColor(std::clamp(r, 0, 255), std::clamp(g, 0, 255), std::clamp(b, 0, 255));
}

bool IsStringField(const TField* f)
{
    const TFieldType t = f->DataType();
    return t == ftString || t == ftFixedChar || t == ftWideString;
}

// The width between the first and the second TAB of a column line; -1 when not a number.
int ColumnWidthOf(const QString& line, int& start, int& end)
{
    start = int(line.indexOf(u'\t'));
    if (start < 0)
        return -1;
    ++start;
    end = int(line.indexOf(u'\t', start));
    if (end < 0)
        end = int(line.size());
    bool ok = false;
    const int w = line.mid(start, end - start).trimmed().toInt(&ok);
    return ok ? w : -1;
}

bool SetColumnWidth(QString& line, int width)
{
    int start = 0, end = 0;
    if (ColumnWidthOf(line, start, end) < 0 && start <= 0)
        return false;
    const QString text = QString::number(width);
    if (line.mid(start, end - start) == text)
        return false;
    line.replace(start, end - start, text);
    return true;
}

// The title gradient's end colours: light blue for a read-only grid, light green otherwise.
void TitleColours(const TwwDBGrid* grid, TColor& start, TColor& end)
{
    if (grid->ReadOnly()) {
        start = InactiveTabColor;
        end = GridTitleColorAlt;
    } else {
        start = ActiveTabColor;
        end = GridTitleColor;
    }
}

// The wait state with the hourglass for the length of a scope.
class TWaitScope {
public:
    TWaitScope() { BeginWait(); }
    ~TWaitScope() { EndWait(); }
    TWaitScope(const TWaitScope&) = delete;
    TWaitScope& operator=(const TWaitScope&) = delete;
};

bool IsStatusBar(const QWidget* w)
{
    return qobject_cast<const TStatusBar*>(w) || qobject_cast<const QStatusBar*>(w);
}

}  // namespace

// ---------------------------------------------------------------- buttons

void ApplyButtonStyle(TColorSpeedButton* button)
{
    if (!button)
        return;
    QFont f = button->font();
    f.setFamily(ScreenFontName);
    f.setBold(true);
    button->setFont(f);
    button->SetAlignment(taCenter);
    QPalette pal = button->palette();
    pal.setColor(QPalette::WindowText,
                 button->Caption() == QLatin1String("X") ? ToQColor(clWindow) : BgrColor(ButtonFontColor));
    button->setPalette(pal);
    button->SetBorderColor(ButtonBorderColor);
    button->SetOverColor(ButtonOverColor);
    button->SetColor(ButtonFaceColor);
    button->SetColorEnd(ButtonFaceColorEnd);
    button->SetDownColor(ButtonDownColor);
    button->SetDisabledColor(ButtonDownColor);
    button->SetGradientStyle(TGradientStyle(ButtonGradientStyle));
    button->SetSpacing(ButtonSpacing);
}

// ---------------------------------------------------------------- grids

namespace {

/// The width a column needs to show its title lines and the texts of the rows read whole:
/// titles in the header's font, cells in bold (a grid draws its current row or its figures
/// bold).  A very long text is not followed past sixty characters.
int TextsWidth(const TwwDBGrid* grid, int column)
{
    const auto& columns = grid->Columns();
    if (column < 0 || column >= int(columns.size()))
        return 0;
    const QFont title = grid->horizontalHeader()->font();
    int need = 0;
    for (const QString& line : columns[size_t(column)].Title.split(QLatin1Char('\n')))
        need = std::max(need, TextPixels(title, line) + 8);
    const TColumnControlDef* control = grid->ColumnControl(column);
    if (control && control->Kind == ccCheckBox)
        return std::max(need, 20);
    QFont boldFont = grid->font();
    boldFont.setBold(true);
    const QFontMetrics bold(boldFont);
    const int most = 60 * grid->fontMetrics().averageCharWidth();
    const QAbstractItemModel* model = grid->GridModel();
    const int rows = std::min(model->rowCount(), 200);
    for (int r = 0; r < rows; ++r) {
        const QString text = model->data(model->index(r, column), Qt::DisplayRole).toString();
        if (!text.isEmpty())
            need = std::max(need, std::min(bold.horizontalAdvance(text) + 6, most));
    }
    return need;
}

// The widths of a grid's columns, set again whenever the grid resizes, its columns are set
// again or (fitting its texts) its rows change.  A list of one to three columns shares the
// grid's visible width in the ratio of the set widths (Qt's own stretch would make them
// equal); a grid fitted to its texts gives no column less than its title and texts need,
// and a fitted selection list gives each column just that.
class TGridColumnWidths : public QObject {
public:
    static TGridColumnWidths* Of(TwwDBGrid* grid)
    {
        // No meta-object of its own: findChild would take any child for it.
        for (QObject* child : grid->children())
            if (auto* w = dynamic_cast<TGridColumnWidths*>(child))
                return w;
        return new TGridColumnWidths(grid);
    }
    bool Proportional = false;
    bool FitTexts = false;
    bool Tight = false;

    void FitToTexts(bool tight)
    {
        if (!FitTexts) {
            FitTexts = true;
            const QAbstractItemModel* model = FGrid->GridModel();
            connect(model, &QAbstractItemModel::modelReset, this, [this] { Later(); });
            connect(model, &QAbstractItemModel::layoutChanged, this, [this] { Later(); });
            connect(model, &QAbstractItemModel::rowsInserted, this, [this] { Later(); });
            connect(model, &QAbstractItemModel::dataChanged, this, [this] { Later(); });
        }
        Tight = tight;
        FStale = true;
        Apply();
    }

    bool eventFilter(QObject* o, QEvent* e) override
    {
        // A viewport laid out again while its page was hidden can show at a new width with
        // no resize event: its show carries the width it is shown at.
        if (o == FGrid->viewport() && (e->type() == QEvent::Resize || e->type() == QEvent::Show))
            Apply();
        if (o == FGrid && e->type() == QEvent::FontChange)
            Later();
        return false;
    }

private:
    explicit TGridColumnWidths(TwwDBGrid* grid) : QObject(grid), FGrid(grid)
    {
        grid->viewport()->installEventFilter(this);
        grid->installEventFilter(this);
        QHeaderView* header = grid->horizontalHeader();
        connect(header, &QHeaderView::sectionCountChanged, this, [this] {
            FStale = true;
            Apply();
        });
        connect(header, &QHeaderView::sectionResized, this, [this] { Apply(); });
    }

    // Rows read in a burst are measured once, after the burst.
    void Later()
    {
        FStale = true;
        if (FPending)
            return;
        FPending = true;
        QMetaObject::invokeMethod(this, [this] { FPending = false; Apply(); }, Qt::QueuedConnection);
    }

    void Apply()
    {
        if (FApplying)
            return;
        const auto& columns = FGrid->Columns();
        const int count = std::min(int(columns.size()), FGrid->horizontalHeader()->count());
        const int width = FGrid->viewport()->width();
        if (count == 0 || width <= 0)
            return;
        const QScopedValueRollback<bool> applying(FApplying, true);
        if (FStale || int(FLeast.size()) != count) {
            // Measured again only when the rows, the columns or the font changed.
            FLeast.assign(static_cast<size_t>(count), 0);
            for (int i = 0; i < count && FitTexts; ++i)
                if (!FGrid->isColumnHidden(i))
                    FLeast[size_t(i)] = TextsWidth(FGrid, i);
            FStale = false;
        }
        const std::vector<int>& least = FLeast;
        std::vector<int> pixels(static_cast<size_t>(count));
        int natural = 0, needed = 0;
        for (int i = 0; i < count; ++i) {
            pixels[size_t(i)] = Tight ? least[size_t(i)] : std::max(FGrid->ColumnPixels(i), least[size_t(i)]);
            natural += pixels[size_t(i)];
            needed += least[size_t(i)];
        }
        auto setAll = [&](const std::vector<int>& w) {
            bool changed = false;
            for (int i = 0; i < count; ++i)
                if (FGrid->columnWidth(i) != w[size_t(i)]) {
                    FGrid->setColumnWidth(i, w[size_t(i)]);
                    changed = true;
                }
            // A grid narrowed once to its columns (AutoFitGridWidth) is narrowed again to
            // the new ones as it paints.
            if (changed && Tight && FGrid->Tag() == GridWidthFittedTag) {
                FGrid->SetTag(0);
                FGrid->setMaximumWidth(QWIDGETSIZE_MAX);
            }
        };
        // A grid of many columns that can scroll sideways is stretched, never squeezed below
        // its set widths: its narrow columns would show only an ellipsis.  A list of one to
        // three columns still fits its width unless its texts need more.
        if (!Proportional || needed >= width ||
            (count > 3 && FGrid->horizontalScrollBarPolicy() != Qt::ScrollBarAlwaysOff && natural >= width)) {
            setAll(pixels);
            return;
        }
        // A list of one to three columns shares its width in the ratio of the set widths; a
        // wider grid stretches its columns from their widths in pixels, so that none of them
        // (a figure's column is set wider than its characters) falls below its own.  A column
        // whose texts need more than its share takes that, the others share the rest.
        const auto weightOf = [&](int i) { return count > 3 ? pixels[size_t(i)] : std::max(1, columns[size_t(i)].Width); };
        std::vector<bool> fixed(static_cast<size_t>(count), false);
        std::vector<int> w(static_cast<size_t>(count), 0);
        for (bool again = true; again;) {
            again = false;
            int total = 0, room = width;
            for (int i = 0; i < count; ++i)
                fixed[size_t(i)] ? room -= least[size_t(i)] : total += weightOf(i);
            int used = 0, last = -1;
            for (int i = 0; i < count; ++i)
                if (!fixed[size_t(i)])
                    last = i;
            for (int i = 0; i < count; ++i) {
                if (fixed[size_t(i)]) {
                    w[size_t(i)] = least[size_t(i)];
                    continue;
                }
                // the last column takes what rounding left over
                w[size_t(i)] = i == last ? room - used : MulDiv(room, weightOf(i), std::max(1, total));
                used += w[size_t(i)];
                if (w[size_t(i)] < least[size_t(i)]) {
                    fixed[size_t(i)] = true;
                    again = true;
                }
            }
        }
        for (int i = 0; i < count; ++i)
            w[size_t(i)] = std::max(w[size_t(i)], FGrid->horizontalHeader()->minimumSectionSize());
        setAll(w);
    }

    TwwDBGrid* FGrid;
    bool FApplying = false;
    bool FPending = false;
    bool FStale = true;
    std::vector<int> FLeast;
};

}  // namespace

void SetupDBGrid(TwwDBGrid* grid)
{
    if (!grid)
        return;
    try {
        TColor start = 0, end = 0;
        TitleColours(grid, start, end);
        grid->SetTitleColor(end);
        // The indicator's arrow in black on the usual face (not a black indicator column).
        QPalette indicator = grid->verticalHeader()->palette();
        indicator.setColor(QPalette::ButtonText, ToQColor(clBlack));
        grid->verticalHeader()->setPalette(indicator);

        QStringList lines = grid->Selected();
        bool changed = false;
        const bool tankFarm = QVN_Login().WarehouseOptionFlags.TankFarm;
        for (int i = int(lines.size()) - 1; i >= 0; --i) {
            const QString upper = lines[i].toUpper();
            if ((upper.contains(QLatin1String("FLUID")) && !tankFarm) ||
                upper.contains(QLatin1String("LOCK_USER_NAME"))) {
                lines.removeAt(i);
                changed = true;
            } else if (upper.contains(QLatin1String("TICKET_ID"))) {
                int s = 0, e = 0;
                const int w = ColumnWidthOf(lines[i], s, e);
                if (w >= 0 && w < 16)
                    changed = SetColumnWidth(lines[i], 16) || changed;
            }
        }
        if (lines.size() > 2 && lines.last().toUpper().contains(QLatin1String("WHOLESALER")))
            changed = SetColumnWidth(lines.last(), 44) || changed;
        if (changed)
            grid->SetSelected(lines);
        grid->SetTag(0);

        // Options.
        if (!ReadRegistryString(QStringLiteral("DisplayRows")).isEmpty())
            grid->setShowGrid(false);
        grid->setTextElideMode(Qt::ElideRight);
        QHeaderView* header = grid->horizontalHeader();
        const int columns = int(grid->Columns().size());
        const bool proportional =
            columns <= 3 || grid->objectName() == QLatin1String("DBGridDTCheckRO");
        header->setSectionResizeMode(QHeaderView::Fixed);
        header->setStretchLastSection(false);
        if (proportional && !grid->property("ProportionalColumns").toBool()) {
            grid->setProperty("ProportionalColumns", true);
            TGridColumnWidths::Of(grid)->Proportional = true;
        }
        if (columns > 3)
            grid->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        grid->OnDrawTitleCell = GridTitleGradient;
        grid->SetAlternatingRowColor(AlternateRowColor, AlternatingRowColoring);
    } catch (...) {
        // A grid that cannot take a setting keeps its look; the form still opens.
    }
}

void GridTitleGradient(TwwDBGrid* grid, QPainter& canvas, const QRect& rect, int /*column*/)
{
    if (!grid)
        return;
    TColor start = 0, end = 0;
    TitleColours(grid, start, end);
    FillGradient(canvas, rect, start, end, 0, 255);
}

void PageControlDrawTab(TPageControl* control, QPainter& canvas, int tabIndex, const QRect& rect,
                        bool active)
{
    if (!control)
        return;
    FillGradient(canvas, rect, active ? ActiveTabColor : InactiveTabColor,
                 active ? GridTitleColor : GridTitleColorAlt, 0, 255);
    TTabSheet* page = control->Pages(tabIndex);
    if (!page || !page->TabVisible())
        return;
    canvas.save();
    canvas.setBackgroundMode(Qt::TransparentMode);
    canvas.setPen(control->palette().color(QPalette::WindowText));
    canvas.drawText(QRect(rect.left(), rect.top() + 2, rect.width(), rect.height() - 2),
                    Qt::AlignHCenter | Qt::AlignTop | Qt::TextSingleLine, page->Caption());
    canvas.restore();
}

void FillGradient(QPainter& canvas, const QRect& rect, TColor startColor, TColor endColor, int kind,
                  int bands)
{
    if (rect.isEmpty())
        return;
    if (bands < 2) {
        canvas.fillRect(rect, ToQColor(startColor));
        return;
    }
    TColor first = ColorToRGB(startColor), last = ColorToRGB(endColor);
    if (kind == 1 || kind == 3)
        std::swap(first, last);
    const bool vertical = kind == 2 || kind == 3;
    const int size = vertical ? rect.width() : rect.height();
    const int n = std::max(2, std::min(std::min(bands, 255), size));
    const int s = size / n;
    auto stripe = [&](int offset, int length, const QColor& c) {
        if (length <= 0)
            return;
        if (vertical)
            canvas.fillRect(QRect(rect.left() + offset, rect.top(), length, rect.height()), c);
        else
            canvas.fillRect(QRect(rect.left(), rect.top() + offset, rect.width(), length), c);
    };
    const int r1 = int(first & 0xFF), g1 = int((first >> 8) & 0xFF), b1 = int((first >> 16) & 0xFF);
    const int r2 = int(last & 0xFF), g2 = int((last >> 8) & 0xFF), b2 = int((last >> 16) & 0xFF);
    if (s > 0) {
        for (int i = 0; i < n; ++i)
            stripe(i * s, s,
                   Channels(r1 + MulDiv(i, r2 - r1, n - 1), g1 + MulDiv(i, g2 - g1, n - 1),
                            b1 + MulDiv(i, b2 - b1, n - 1)));
    }
    stripe(n * s, size % n, Channels(r2, g2, b2));
}

void SortGridByField(TwwDBGrid* grid, const QString& fieldName)
{
    TDataSet* ds = grid ? grid->DataSet() : nullptr;
    if (!ds || !ds->FindField(fieldName))
        return;
    if (auto* server = dynamic_cast<TRequerySortable*>(ds)) {
        if (server->SortSQLText().toUpper().contains(QLatin1String("ORDER BY"))) {
            ShowMessageBox(QStringLiteral("Can't sort ") + ds->Name + QStringLiteral(" by ") + fieldName +
                               QStringLiteral(", it already has a predifined sort order"),
                           mtCustom, mbOK, 0);
            return;
        }
        TWaitScope wait;
        const bool same = server->OrderBy().compare(fieldName, Qt::CaseInsensitive) == 0;
        server->SetAscending(same ? !server->Ascending() : true);
        server->SetOrderBy(fieldName);
        server->ReopenKeepPosition();
        return;
    }
    if (auto* local = dynamic_cast<TThinCustomDataset*>(ds)) {
        // A local table has no OrderBy of its own: the grid remembers its last sort.
        const bool same = grid->property("SortField").toString().compare(fieldName, Qt::CaseInsensitive) == 0;
        const bool descending = same && !grid->property("SortDescending").toBool();
        TWaitScope wait;
        local->SortByField(fieldName, descending);
        grid->setProperty("SortField", fieldName);
        grid->setProperty("SortDescending", descending);
    }
}

void AutoFitGridWidth(TwwDBGrid* grid, const TField* field)
{
    if (!grid || !field || grid->Tag() == GridWidthFittedTag)
        return;
    const auto& columns = grid->Columns();
    if (columns.size() < 3)
        return;
    const int last = int(columns.size()) - 1;
    if (columns.back().FieldName.compare(field->FieldName, Qt::CaseInsensitive) != 0)
        return;
    const int right = grid->viewport()->geometry().left() + grid->columnViewportPosition(last) +
                      grid->columnWidth(last);
    const int r = right + grid->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, grid) + 3;
    if (r < grid->width())
        grid->setMaximumWidth(r);
    grid->SetTag(GridWidthFittedTag);
}

void FitGridColumnsToTexts(TwwDBGrid* grid, bool tight)
{
    if (grid)
        TGridColumnWidths::Of(grid)->FitToTexts(tight);
}

void GridCellHighlight(TCellColors& colors)
{
    colors.Brush = ToQColor(clInfoBk);
    colors.FontColor = ToQColor(clBlack);
    colors.Font.setBold(true);
}

void GridCellRedBold(TCellColors& colors)
{
    colors.FontColor = ToQColor(CellRedColor);
    colors.Font.setBold(true);
}

void GridCellRedBoldText(TCellColors& colors)
{
    GridCellRedBold(colors);
}

void GridCellGrey(TCellColors& colors)
{
    colors.Brush = ToQColor(CellGreyColor);
    colors.FontColor = ToQColor(clBlack);
}

void GridCellInverse(TCellColors& colors)
{
    colors.Brush = ToQColor(clBlack);
    colors.FontColor = ToQColor(clWhite);
    colors.Font.setBold(true);
}

void ApplyThemeTextColor(QWidget* control)
{
    if (!control)
        return;
    QPalette pal = control->palette();
    const QColor c = BgrColor(InactiveTextColor);
    pal.setColor(QPalette::WindowText, c);
    pal.setColor(QPalette::Text, c);
    pal.setColor(QPalette::ButtonText, c);
    control->setPalette(pal);
}

void DBGridInventoryCellColors(TGridCell& cell, TCellColors& colors)
{
    if (!cell.Field)
        return;
    if (!IsStringField(cell.Field))
        colors.Font.setBold(true);
    if (cell.Highlight) {
        GridCellHighlight(colors);
    } else {
        const QString name = cell.Field->FieldName.toUpper();
        if (name == QLatin1String("QTY_ALLOCATED") || name == QLatin1String("QTYPALLET")) {
            if (cell.Value().toDouble() == 0)
                colors.FontColor = ToQColor(clWhite);
        } else if (name == QLatin1String("QTY_ONHAND")) {
            const double v = cell.Value().toDouble();
            if (v > 0) {
                colors.Brush = ToQColor(clAqua);
            } else if (v == 0) {
                colors.FontColor = ToQColor(clWhite);
            } else {
                colors.Brush = ToQColor(CellRedColor);
                colors.FontColor = ToQColor(clWhite);
                colors.Font.setBold(true);
            }
        } else if (name == QLatin1String("UNITWEIGHT")) {
            colors.Brush = ToQColor(clInfoBk);
            if (cell.AsString(QStringLiteral("DANGEROUSGOODS")) == QLatin1String("T"))
                colors.FontColor = ToQColor(CellRedColor);
        } else if (name == QLatin1String("BULKPRODUCT")) {
            colors.Brush = ToQColor(clScrollBar);
        } else if (name == QLatin1String("WHOLE_NAME")) {
            if (cell.Text() == QVN_Login().CurrentMudName)
                colors.Font.setBold(true);
            else
                colors.FontColor = ToQColor(clBlue);
        }
    }
    AutoFitGridWidth(cell.Grid, cell.Field);
}

// ---------------------------------------------------------------- zoom and fonts

void ScaleFormByZoom(QWidget* form, int percent)
{
    if (!form || percent <= 0 || FormZoom(form) == percent)
        return;
    // The form's own scroll bars only: a control built late and scaled alone (a grid) keeps its.
    if (auto* area = qobject_cast<QAbstractScrollArea*>(form); area && form->isWindow()) {
        area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    }
    ScaleForm(form, percent);
    if (percent < 100) {
        // Column widths are whole characters: a shrunken grid would cut its last column.
        for (TwwDBGrid* grid : form->findChildren<TwwDBGrid*>()) {
            const int add = int(grid->Columns().size());
            grid->resize(grid->width() + add, grid->height());
            if (grid->minimumWidth() > 0)
                grid->setMinimumWidth(grid->minimumWidth() + add);
        }
    }
}

double ScreenFontBaseSize(double dpi)
{
    if (dpi <= 0)
        dpi = 96;
    return dpi <= 96 ? 8.0 * 96.0 / dpi : 9.0 * 96.0 / dpi;
}

int RoundFontSize(double size)
{
    return int(std::nearbyint(size));  // the default rounding mode: halves to even
}

namespace {

void StyleRecordKeyControl(QWidget* control, bool isPlainDBEdit)
{
    QPalette pal = control->palette();
    pal.setColor(QPalette::Text, ToQColor(clBlue));
    pal.setColor(QPalette::WindowText, ToQColor(clBlue));
    control->setPalette(pal);
    QFont f = control->font();
    f.setBold(true);
    control->setFont(f);
    if (auto* edit = qobject_cast<QLineEdit*>(control))
        edit->setFrame(false);
    else if (auto* label = qobject_cast<QLabel*>(control))
        label->setFrameShape(QFrame::NoFrame);
    if (isPlainDBEdit)
        control->setFixedWidth(52);
    control->setVisible(QVN_Login().UserUniqueNum == SupportUserUniqueNum());

    if (ClientSocketPort == LanPort && ClientSocketPort != 0) {
        const QColor bg = control->palette().color(QPalette::Base);
        if (bg != ToQColor(clInfoBk) && bg != ToQColor(clWindow)) {
            const QString parent = control->parentWidget() ? control->parentWidget()->objectName() : QString();
            ShowMessageBox(QStringLiteral("Form: %1  Object: %2 Color not clInfoBk or clWindow")
                               .arg(parent, control->objectName()),
                           mtWarning, mbOK, 0);
        }
    }
}

void StyleGridFonts(TwwDBGrid* grid, double x)
{
    int cellSize = RoundFontSize(x);
    int titleSize = RoundFontSize((x + 1) * ScreenZoom / 100.0);
    const QString name = grid->objectName();
    if (name == QLatin1String("DBGridMudWarehouses") || name == QLatin1String("DBGridHouseLinks")) {
        titleSize = cellSize;
        cellSize -= 1;
    }
    QFont title(ScreenFontName);
    title.setPointSize(std::max(1, titleSize));
    title.setBold(true);
    QHeaderView* header = grid->horizontalHeader();
    header->setFont(title);
    QPalette hp = header->palette();
    hp.setColor(QPalette::WindowText, ToQColor(clBlack));
    hp.setColor(QPalette::ButtonText, ToQColor(clBlack));
    header->setPalette(hp);

    QFont cells = grid->font();
    cells.setPointSize(std::max(1, cellSize));
    cells.setBold(false);
    grid->setFont(cells);
    QPalette gp = grid->palette();
    gp.setColor(QPalette::Text, ToQColor(clBlack));
    grid->setPalette(gp);
}

}  // namespace

void ApplyControlScreenFont(QWidget* control)
{
    if (!control)
        return;
    const double x = ScreenFontBaseSize(control->logicalDpiY());

    if (auto* grid = qobject_cast<TwwDBGrid*>(control)) {
        // The grid's own rules name both of its fonts; the generic bold rule is not for it.
        StyleGridFonts(grid, x);
        return;
    }
    if (auto* edit = qobject_cast<TDBEdit*>(control)) {
        if ((edit->ReadOnlyData() || edit->isReadOnly()) &&
            edit->DataField().toUpper().contains(QLatin1String("UNIQUENUM")))
            StyleRecordKeyControl(edit, !qobject_cast<TwwDBEdit*>(edit));
    } else if (qobject_cast<QLabel*>(control) && !qobject_cast<TDBText*>(control) &&
               control->objectName().toUpper().contains(QLatin1String("UNIQUENUM"))) {
        StyleRecordKeyControl(control, false);
    }

    if (IsStatusBar(control)) {
        QFont f(ScreenFontName);
        f.setPointSize(7);
        f.setBold(false);
        control->setFont(f);
    } else if (control->testAttribute(Qt::WA_SetFont)) {
        QFont f = control->font();
        f.setFamily(ScreenFontName);
        f.setBold(true);
        control->setFont(f);
    }
}

void ApplyScreenFonts(QWidget* control)
{
    if (!control)
        return;
    // The children take theirs first: a parent's new font then stops at every child that names
    // the same family and weight itself, instead of changing each subtree once per styled ancestor.
    if (!qobject_cast<TwwDBGrid*>(control)) {  // its header, editor and buttons are styled with it
        for (QObject* child : control->children()) {
            auto* w = qobject_cast<QWidget*>(child);
            if (w && !w->isWindow())
                ApplyScreenFonts(w);
        }
    }
    ApplyControlScreenFont(control);
}
