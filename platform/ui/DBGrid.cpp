/*
 * Shows the rows of a dataset in a QTableView and writes edited cells back to it. The model keeps
 * no copy of the data: it maps grid rows to view rows of the dataset and reads values when asked,
 * while the grid's data link turns dataset events into resets, repaints and moves of the current
 * cell. In the other direction a click or key changes the current cell, currentChanged moves the
 * dataset there, and setData puts that record into edit and sets the field. Column definitions and
 * field pointers are parallel arrays that must stay in step, and the model hands out a pointer
 * only while the dataset's fields generation is the one it was taken at. Delegate, header,
 * indicator and footer paint from those same columns, with measured and shaped text kept between
 * repaints.
 */
#include "platform/ui/DBGrid.h"

#include <algorithm>
#include <utility>

#include <QApplication>
#include <QComboBox>
#include <QFontMetrics>
#include <QDateTimeEdit>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPaintEngine>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTextLayout>

#include "platform/data/DataError.h"
#include "platform/ui/ControlErrors.h"
#include "platform/ui/NumberKeys.h"
#include "platform/ui/PopupMenu.h"

// ------------------------------------------------------------------ column list

bool ParseColumnLine(const QString& line, TColumnDef& out, int defaultWidth) {
    // The tab-separated parts are field name, width in characters, title, read-only flag and
    // group. "Qty\t8\tOn~Hand\tF\tStock" gives field Qty, width 8, a title on two lines, a
    // read-only column and the group Stock. Parts left off at the end fall back to defaults, and a
    // line without a name is refused.
    const QStringList parts = line.split('\t');
    const QString name = parts.value(0).trimmed();
    if (name.isEmpty()) return false;
    out = TColumnDef{};
    out.FieldName = name;
    bool ok = false;
    const int w = parts.size() > 1 ? parts[1].trimmed().toInt(&ok) : 0;
    // A width that is missing, not a number, zero or negative becomes defaultWidth, so a caller
    // can pass an impossible width such as -1 to learn that none was given.
    out.Width = (ok && w > 0) ? w : defaultWidth;
    out.Title = parts.size() > 2 ? parts[2] : name;
    // A tilde stands for a line break in the title. The header counts these breaks to find its
    // height, and TitlePixels measures the lines one by one.
    out.Title.replace('~', '\n');
    // The column is read-only for "F" in either case; any other text, or no fourth part, leaves it
    // editable as far as this list is concerned.
    out.ReadOnly = parts.size() > 3 && parts[3].trimmed().compare("F", Qt::CaseInsensitive) == 0;
    out.Group = parts.size() > 4 ? parts[4].trimmed() : QString();
    return true;
}

// The result can be shorter than the input: blank names are dropped, and so are names the dataset
// does not know once it has fields. Without a dataset, or before it has fields, names are taken
// unchecked so that titles can be shown early.
std::vector<TColumnDef> ParseColumnList(const QStringList& lines, const TDataSet* ds) {
    std::vector<TColumnDef> cols;
    const bool checkFields = ds && ds->FieldCount() > 0;
    for (const QString& line : lines) {
        TColumnDef c;
        if (!ParseColumnLine(line, c, -1)) continue;
        TField* f = checkFields ? ds->FindField(c.FieldName) : nullptr;
        if (checkFields && !f) continue;
        // The -1 passed above marks a line without a usable width. Such a column takes the field's
        // own display width, or 10 characters when there is no field to ask.
        if (c.Width < 0) c.Width = f ? f->DisplayWidth() : 10;
        cols.push_back(c);
    }
    return cols;
}

// ------------------------------------------------------------------ cell access

QVariant TGridCell::Value(const QString& fieldName) const {
    if (!Grid) return {};
    // An empty name means the cell's own field; another name reads a different field of the same
    // row, which lets a colour handler decide by a column that need not be shown.
    TField* f = fieldName.isEmpty() ? Field : (Grid->DataSet() ? Grid->DataSet()->FindField(fieldName) : nullptr);
    return f ? Grid->GridModel()->CellValue(Row, f) : QVariant();
}

QString TGridCell::Text(const QString& fieldName) const {
    if (!Grid || !Grid->DataSet()) return {};
    TField* f = fieldName.isEmpty() ? Field : Grid->DataSet()->FindField(fieldName);
    if (!f) return {};
    TDBGridModel* m = Grid->GridModel();
    const int dr = m->DataRow(Row);
    // The record being inserted has no view row yet, so its text comes from the field itself,
    // which holds the current record's values.
    if (dr == -2) return f->DisplayText();
    return Grid->DataSet()->ViewText(dr, f);
}

// ------------------------------------------------------------------ model

TDBGridModel::TDBGridModel(TwwDBGrid* grid) : QAbstractTableModel(grid), grid_(grid) {}

int TDBGridModel::rowCount(const QModelIndex& parent) const {
    if (parent.isValid()) return 0;
    TDataSet* ds = grid_->DataSet();
    if (!ds || !ds->Active() || !grid_->link_.Active()) return 0;
    // A record being inserted is shown as one extra row that ViewRowCount does not supply; DataRow
    // takes it out again when a grid row is turned into a view row.
    return ds->ViewRowCount() + (insertRow_ >= 0 ? 1 : 0);
}

int TDBGridModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(grid_->fields_.size());
}

TField* TDBGridModel::FieldOf(int column) const {
    if (column < 0 || column >= int(grid_->fields_.size())) return nullptr;
    const TDataSet* ds = grid_->DataSet();
    // When the dataset has rebuilt its fields, the pointers in fields_ may be dangling. Answering
    // nullptr makes the cells empty and not editable until retakeFields or rebuildColumns has
    // taken new ones.
    if (!ds || !grid_->link_.Active() || ds->FieldsGeneration() != grid_->fieldsGeneration_) return nullptr;
    return grid_->fields_[size_t(column)];
}

// Turns a grid row into a view row of the dataset, or -2 for the record being inserted. With
// insertRow_ at 2, grid rows 0 and 1 stay 0 and 1, row 2 gives -2 and row 3 gives view row 2. Use
// it before any ViewValue, ViewText or bookmark call, or rows below the insertion are read one
// off.
int TDBGridModel::DataRow(int row) const {
    if (insertRow_ < 0 || row < insertRow_) return row;
    return row == insertRow_ ? -2 : row - 1;
}

QVariant TDBGridModel::CellValue(int row, TField* field) const {
    TDataSet* ds = grid_->DataSet();
    if (!ds || !field) return {};
    const int dr = DataRow(row);
    if (dr == -2) return field->AsVariant();
    return ds->ViewValue(dr, field);
}

QString TDBGridModel::CellText(int row, int column) const {
    TDataSet* ds = grid_->DataSet();
    TField* f = FieldOf(column);
    if (!ds || !f) return {};
    const int dr = DataRow(row);
    if (dr == -2) return f->DisplayText();
    return ds->ViewText(dr, f);
}

namespace {
QString pickDisplay(const TColumnControlDef& def, const QString& stored) {
    // An item "Yes\tT" matches the stored value T and shows Yes; an item without a tab is both
    // stored value and display. The first match wins, and a value not listed shows as empty text.
    for (const QString& item : def.Items) {
        const int tab = item.indexOf('\t');
        if (tab < 0 ? item == stored : item.mid(tab + 1) == stored) return tab < 0 ? item : item.left(tab);
    }
    return {};
}

QString lookupDisplay(const TColumnControlDef& def, const QVariant& key) {
    TDataSet* t = def.LookupTable;
    if (!t || !t->Active() || key.isNull()) return {};
    TField* k = t->FindField(def.LookupField);
    TField* d = t->FindField(def.LookupDisplay.isEmpty() ? def.LookupField : def.LookupDisplay);
    if (!k || !d) return {};
    // Searches the list from the top for each cell asked about, so the cost grows with the list's
    // rows. Keys are compared as text, which lets a key match even when the two fields hold it in
    // different types.
    const int n = t->ViewRowCount();
    for (int i = 0; i < n; ++i)
        if (t->ViewValue(i, k).toString() == key.toString()) return t->ViewText(i, d);
    return {};
}
}  // namespace

QVariant TDBGridModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) return {};
    TField* f = FieldOf(index.column());
    if (!f) return {};
    const TColumnControlDef* ctl = grid_->ColumnControl(index.column());
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole: {
        if (ctl && ctl->Kind == ccCheckBox) return role == Qt::DisplayRole ? QVariant() : QVariant();
        if (ctl && ctl->Kind == ccPickList) return pickDisplay(*ctl, CellValue(index.row(), f).toString());
        if (ctl && ctl->Kind == ccLookup) return lookupDisplay(*ctl, CellValue(index.row(), f));
        return CellText(index.row(), index.column());
    }
    case Qt::EditRole: {
        const int dr = DataRow(index.row());
        // The current record is read from its field, which holds changes not yet posted. Columns
        // with a control get the raw value, because their editors look it up among stored values,
        // while plain cells get the text meant for editing.
        if (dr == -2 || dr == grid_->DataSet()->ViewRowOfCurrent()) {
            if (ctl && ctl->Kind != ccText) return f->AsVariant();
            return f->Text();
        }
        return CellValue(index.row(), f);
    }
    case Qt::CheckStateRole:
        // The box is checked only when the stored text equals CheckedValue exactly; any other
        // value shows unchecked and stays stored until the box is toggled.
        if (ctl && ctl->Kind == ccCheckBox)
            return CellValue(index.row(), f).toString() == ctl->CheckedValue ? Qt::Checked : Qt::Unchecked;
        return {};
    case Qt::TextAlignmentRole:
        return int(f->Alignment | Qt::AlignVCenter);
    default:
        return {};
    }
}

// Writes one cell: move the dataset to the row, put the record into edit, set the field, repaint
// the row. Nothing is posted here. Both the delegate's editors and the check box toggles of the
// mouse and the space bar come through this method.
bool TDBGridModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    TField* f = FieldOf(index.column());
    TDataSet* ds = grid_->DataSet();
    if (!f || !ds || !(flags(index) & (Qt::ItemIsEditable | Qt::ItemIsUserCheckable))) return false;
    const TColumnControlDef* ctl = grid_->ColumnControl(index.column());
    // Fields write to the dataset's current record, so the dataset has to stand on this row before
    // anything is set.
    grid_->moveDataSetTo(index.row());
    // The move can be refused, and settling another record can change which view row this grid row
    // means. Without this second look the value could land in the wrong record.
    if (DataRow(index.row()) != -2 && ds->ViewRowOfCurrent() != DataRow(index.row())) return false;
    const bool ok = GuardedDataCall([&] {
        if (!grid_->link_.Edit()) return;
        if (role == Qt::CheckStateRole && ctl && ctl->Kind == ccCheckBox) {
            f->SetAsString(value.toInt() == Qt::Checked ? ctl->CheckedValue : ctl->UncheckedValue);
        } else if (ctl && (ctl->Kind == ccDate || ctl->Kind == ccDateTime || ctl->Kind == ccLookup ||
                           ctl->Kind == ccPickList)) {
            // An emptied value clears the field instead of being passed on as an empty value of
            // the wrong type.
            if (value.isNull() || (value.typeId() == QMetaType::QString && value.toString().isEmpty()))
                f->Clear();
            else
                f->SetAsVariant(value);
        } else {
            f->SetText(value.toString());
        }
    });
    // Done after a refusal too, so that the cell returns to what the dataset holds.
    RowChanged(index.row());
    // The view's commitData returns nothing, so the outcome is left in this flag for OnUpdateData,
    // which must stop a post when its cell was refused.
    grid_->cellRefused_ = !ok;
    return ok;
}

Qt::ItemFlags TDBGridModel::flags(const QModelIndex& index) const {
    Qt::ItemFlags fl = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    TField* f = FieldOf(index.column());
    TDataSet* ds = grid_->DataSet();
    const bool colReadOnly = index.column() < int(grid_->columns_.size()) &&
                             grid_->columns_[size_t(index.column())].ReadOnly;
    // Editing needs the consent of the grid, the column, the field, the dataset and the link;
    // calculated and lookup fields are ruled out as well. A stale field gives nullptr from FieldOf
    // and so a cell that cannot be edited.
    if (f && ds && !grid_->readOnly_ && !colReadOnly && !f->ReadOnly && !f->Calculated() &&
        !f->Lookup() && ds->CanModify() && !grid_->link_.ReadOnly) {
        const TColumnControlDef* ctl = grid_->ColumnControl(index.column());
        // A check box column is checkable but not editable, so the view opens no editor on it;
        // mousePressEvent and keyPressEvent toggle it instead.
        fl |= (ctl && ctl->Kind == ccCheckBox) ? Qt::ItemIsUserCheckable : Qt::ItemIsEditable;
    }
    return fl;
}

QVariant TDBGridModel::headerData(int section, Qt::Orientation o, int role) const {
    if (o == Qt::Horizontal) {
        if (role == Qt::DisplayRole && section >= 0 && section < int(grid_->columns_.size()))
            return grid_->columns_[size_t(section)].Title;
        return {};
    }
    // Only the marked row has a title. The indicator's measuring relies on this, so a row number
    // or other text added here needs a change there too.
    if (role == Qt::DisplayRole && section == MarkedRow()) return RowMark();
    return {};
}

int TDBGridModel::MarkedRow() const {
    const TDataSet* ds = grid_->DataSet();
    // During an insertion the mark belongs to the extra row, whatever row the dataset reports for
    // its current record.
    return ds ? (insertRow_ >= 0 ? insertRow_ : ds->ViewRowOfCurrent()) : -1;
}

QString TDBGridModel::RowMark() const {
    return insertRow_ >= 0 ? QStringLiteral("*") : QStringLiteral("\u25B6");
}

void TDBGridModel::Reset() {
    // There is nothing to change between the two calls, as the model stores no rows; the reset
    // only makes the views ask for counts and cells again.
    beginResetModel();
    endResetModel();
}

void TDBGridModel::RowChanged(int row) {
    // Callers may pass a row remembered from before the list shrank, or -1 for none; both are
    // ignored here.
    if (row < 0 || row >= rowCount()) return;
    emit dataChanged(index(row, 0), index(row, std::max(0, columnCount() - 1)));
    emit headerDataChanged(Qt::Vertical, row, row);
}

void TDBGridModel::SetInsertRow(int row) {
    // An unchanged row causes no reset, so a caller that needs one in any case must call Reset
    // itself, as rebuildColumns does.
    if (row == insertRow_) return;
    beginResetModel();
    insertRow_ = row;
    endResetModel();
}

// ------------------------------------------------------------------ delegate

namespace {

// Everything the cut text depends on is in the key; a new influence on eliding would have to be
// added here and in qHash.
struct ElidedKey {
    QFont Font;
    QString Text;
    int Width;
    bool operator==(const ElidedKey&) const = default;
};
size_t qHash(const ElidedKey& k, size_t seed = 0) { return qHashMulti(seed, k.Font, k.Text, k.Width); }

/// A cell's text cut to its width as QFontMetrics::elidedText cuts it.  A grid paints
/// the same texts at the same widths at every repaint and every lookup, and measuring
/// them again cost a third as much as drawing them.
const QString& ElidedCellText(const QFont& font, const QString& text, int width) {
    // Callers receive a reference into this hash. A later call may insert, rehash or clear it, so
    // the text must be used or copied before the next call.
    static thread_local QHash<ElidedKey, QString> kept;
    ElidedKey key{font, text, width};
    auto it = kept.constFind(key);
    if (it == kept.constEnd()) {
        // A full cache is emptied in one go instead of dropping old entries singly; the next
        // repaint fills it again with what is on screen.
        if (kept.size() >= 8192) kept.clear();
        QString elided = QFontMetrics(font).elidedText(text, Qt::ElideRight, width);
        it = kept.insert(std::move(key), std::move(elided));
    }
    return *it;
}

// A cell's text laid out once in a font on a device, its shaped glyphs kept: shaping is
// most of what drawText costs, and a lookup repaints the same texts keystroke after keystroke.
struct ShapedCellKey {
    // Resolution and direction belong to the key because the same text in the same font is shaped
    // differently on a device of another resolution or in the other direction.
    QFont Font;
    int DpiX, DpiY;
    Qt::LayoutDirection Direction;
    QString Text;
    bool operator==(const ShapedCellKey&) const = default;
};
size_t qHash(const ShapedCellKey& k, size_t seed = 0) {
    return qHashMulti(seed, k.Font, k.DpiX, k.DpiY, int(k.Direction), k.Text);
}

/// Only what drawText lays out as one plain left-to-right line on a raster device: the
/// rest (printers, pictures, decorations, tabs, right-to-left scripts) goes to drawText.
bool CellTextKept(const QPainter& p, int alignment, const QString& text) {
    const QPaintEngine* engine = p.paintEngine();
    if (!engine || engine->type() != QPaintEngine::Raster || !p.device() || text.isEmpty()) return false;
    if (p.layoutDirection() == Qt::RightToLeft || (alignment & (Qt::AlignJustify | Qt::AlignAbsolute))) return false;
    // Under scaling or rotation the glyphs shaped for the plain device would not fit; a mere shift
    // of the origin leaves them as they are.
    if (p.transform().type() > QTransform::TxTranslate) return false;
    const QFont& f = p.font();
    if (f.underline() || f.strikeOut() || f.overline()) return false;
    if (text.front().isSpace() || text.back().isSpace()) return false;
    // Below 0x20 lie tabs, line breaks and other controls. From 0x0590 on come the right-to-left
    // scripts, and surrogates are above it too, so one comparison turns them all over to drawText.
    for (QChar ch : text)
        if (ch.unicode() < 0x20 || ch.unicode() >= 0x0590) return false;
    return true;
}

/// The kept one-line layout of a cell's text in the painter's font on its device, or
/// nullptr where drawText must lay the text out itself.
const QTextLayout* KeptCellLayout(QPainter& p, int alignment, const QString& text) {
    if (!CellTextKept(p, alignment, text)) return nullptr;
    // The hash holds shared pointers, so a layout stays where it is when the hash grows. It is
    // still destroyed when a full cache is cleared, so the returned pointer is for immediate
    // drawing or measuring and must not be stored.
    static thread_local QHash<ShapedCellKey, std::shared_ptr<QTextLayout>> kept;
    const ShapedCellKey key{p.font(), p.device()->logicalDpiX(), p.device()->logicalDpiY(), p.layoutDirection(), text};
    auto it = kept.constFind(key);
    if (it == kept.constEnd()) {
        if (kept.size() >= 4096) kept.clear();
        // Laid out as drawText lays out a line that is not wrapped.
        auto layout = std::make_shared<QTextLayout>(text, key.Font, p.device());
        QTextOption option;
        option.setTextDirection(key.Direction);
        option.setAlignment(Qt::AlignLeft);
        layout->setTextOption(option);
        layout->setCacheEnabled(true);
        layout->beginLayout();
        QTextLine line = layout->createLine();
        if (line.isValid()) {
            // A width far beyond that of any cell keeps the text from being broken; cutting to the
            // cell's width has been done by the caller.
            line.setLineWidth(0x01000000);
            line.setPosition(QPointF(0, 0));
        }
        layout->endLayout();
        it = kept.insert(key, layout);
    }
    // If no line could be made, the entry stays in the cache and the caller falls back to
    // drawText.
    return (*it)->lineCount() == 1 ? it->get() : nullptr;
}

/// A cell's text as ElidedCellText cuts it to width in font, which the painter holds.  A
/// text whose kept line is clearly narrower is drawn whole without measuring it a second
/// time: on a device of the font's own resolution both measure the same glyphs.
const QString& CellTextWithin(QPainter& p, const QFont& font, int alignment, const QString& text, int width) {
    // The extra pixel leaves room for rounding. In a cell 60 wide, a line of 58.5 gives 59.5 and
    // is returned whole, while one of 59.5 gives 60.5 and goes to ElidedCellText for the exact
    // measure. The result may be the caller's own text or a reference into the elided cache, so
    // both must outlive its use.
    if (QFontMetricsF(font).fontDpi() == p.device()->logicalDpiY())
        if (const QTextLayout* layout = KeptCellLayout(p, alignment, text);
            layout && layout->lineAt(0).naturalTextWidth() + 1 <= width)
            return text;
    return ElidedCellText(font, text, width);
}

}  // namespace

// Gives the advance width of a text, remembered by font and text. The cache has no lock and is
// shared by all callers, so this function belongs to the GUI thread.
int TextPixels(const QFont& font, const QString& text) {
    // Fonts compare by what their metrics depend on (family, size, weight, style).
    static QHash<QFont, QHash<QString, int>> kept;
    static int count = 0;
    if (const auto f = kept.constFind(font); f != kept.cend())
        if (const auto it = f->constFind(text); it != f->cend()) return *it;
    // Counts the misses, which equal the entries held; past 20000 everything is dropped and the
    // text about to be stored counts as the first.
    if (++count > 20000) {
        // Titles and captions repeat; a flood of distinct texts must not grow this for ever.
        kept.clear();
        count = 1;
    }
    return kept[font].insert(text, QFontMetrics(font).horizontalAdvance(text)).value();
}

void DrawCellText(QPainter& p, const QRect& rect, int alignment, const QString& text) {
    const QTextLayout* kept = KeptCellLayout(p, alignment, text);
    if (!kept) {
        p.drawText(rect, alignment, text);
        return;
    }
    const QTextLayout& layout = *kept;
    // Placed and clipped as drawText places and clips a single line: by its height as laid
    // out, not the whole pixels QTextLine::height() rounds it up to.
    const QTextLine line = layout.lineAt(0);
    const QRectF r(rect);
    const qreal height = line.ascent() + line.descent(), width = line.naturalTextWidth();
    qreal yoff = 0, xoff = 0;
    if (alignment & Qt::AlignBottom)
        yoff = r.height() - height;
    else if (alignment & Qt::AlignVCenter)
        yoff = (r.height() - height) / 2;
    if (alignment & Qt::AlignRight)
        xoff = r.width() - width;
    else if (alignment & Qt::AlignHCenter)
        xoff = (r.width() - width) / 2;
    // Clipping is set up only when the text box leaves the rectangle, so a cell whose text fits is
    // spared the save, the clip and the restore.
    const bool clip = !r.contains(QRectF(r.x() + xoff, r.y() + yoff, width, height));
    if (clip) {
        p.save();
        p.setClipRect(rect, Qt::IntersectClip);
    }
    // The offset is worked out a second time: the clip test above used the natural width, while
    // the drawing position comes from the line's advance. The left-aligned case returns to 0.
    if (alignment & Qt::AlignRight)
        xoff = r.width() - line.horizontalAdvance();
    else if (alignment & Qt::AlignHCenter)
        xoff = (r.width() - line.horizontalAdvance()) / 2;
    else
        xoff = 0;
    line.draw(&p, QPointF(r.x() + xoff, r.y() + yoff));
    if (clip) p.restore();
}

// Paints the cells and supplies their editors. createEditor chooses the widget by the column's
// control, setEditorData fills it from the edit role, and setModelData hands the result to the
// model's setData, which does the work on the dataset. The three must agree on how each kind of
// editor holds its value.
class TGridDelegate : public QStyledItemDelegate {
public:
    explicit TGridDelegate(TwwDBGrid* grid) : QStyledItemDelegate(grid), grid_(grid) {}

    // What the cell-colour handler is told of the cell at index.
    static TGridCell CellAt(TwwDBGrid* grid, const QModelIndex& index) {
        // Both paint and PrimeCellColors build their cell here, so a colour handler is told the
        // same things whether or not anything is being drawn.
        TGridCell cell;
        cell.Grid = grid;
        cell.Field = grid->model_->FieldOf(index.column());
        cell.Row = index.row();
        cell.Column = index.column();
        cell.Selected = grid->multiSelect_ && grid->IsSelectedRow(index.row());
        const QModelIndex cur = grid->currentIndex();
        // In an editable grid only the current cell is highlighted, in a read-only grid the whole
        // current row. Rows marked by multiple selection are highlighted in either.
        cell.Highlight = cell.Selected || (cur.isValid() && cur.row() == index.row() &&
                                           (cur.column() == index.column() || grid->readOnly_));
        return cell;
    }

    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        TGridCell cell = CellAt(grid_, index);
        TCellColors c;
        c.Font = option.font;
        const QPalette& pal = option.palette;
        c.Brush = (option.features & QStyleOptionViewItem::Alternate) ? pal.color(QPalette::AlternateBase)
                                                                      : pal.color(QPalette::Base);
        c.FontColor = pal.color(QPalette::Text);
        if (cell.Highlight) {
            c.Brush = pal.color(QPalette::Highlight);
            c.FontColor = pal.color(QPalette::HighlightedText);
        }
        // The handler comes last and finds the colours already chosen, highlight included, so
        // whatever it sets wins. A column without a live field is painted without asking it.
        if (grid_->OnCalcCellColors && cell.Field) grid_->OnCalcCellColors(cell, c);

        p->save();
        p->fillRect(option.rect, c.Brush);
        const TColumnControlDef* ctl = grid_->ColumnControl(index.column());
        if (ctl && ctl->Kind == ccCheckBox) {
            QStyleOptionButton box;
            // The box is at most 13 pixels and leaves a pixel above and below: a row 20 high gives
            // 13, a row 12 high gives 10.
            const int s = std::min(option.rect.height() - 2, 13);
            box.rect = QRect(option.rect.center().x() - s / 2, option.rect.center().y() - s / 2, s, s);
            box.state = QStyle::State_Enabled |
                        (index.data(Qt::CheckStateRole).toInt() == Qt::Checked ? QStyle::State_On : QStyle::State_Off);
            grid_->style()->drawPrimitive(QStyle::PE_IndicatorCheckBox, &box, p, grid_);
        } else {
            const QString text = index.data(Qt::DisplayRole).toString();
            if (!text.isEmpty()) {
                // The font must be on the painter before CellTextWithin is called, since kept
                // layouts are looked up by the painter's font and not by the one passed in.
                p->setFont(c.Font);
                p->setPen(c.FontColor);
                const QRect r = option.rect.adjusted(2, 0, -2, 0);
                const Qt::Alignment align =
                    Qt::Alignment(index.data(Qt::TextAlignmentRole).toInt()) & (Qt::AlignHorizontal_Mask | Qt::AlignVertical_Mask);
                DrawCellText(*p, r, int(align), CellTextWithin(*p, c.Font, int(align), text, r.width()));
            }
        }
        p->restore();
    }

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override {
        const TColumnControlDef* ctl = grid_->ColumnControl(index.column());
        TField* f = grid_->model_->FieldOf(index.column());
        if (ctl && ctl->Kind == ccPickList) {
            auto* cb = new QComboBox(parent);
            // The shown text and the stored value go into the combo separately; setEditorData
            // searches by the stored one and setModelData writes that one back.
            for (const QString& item : ctl->Items) {
                const int tab = item.indexOf('\t');
                cb->addItem(tab < 0 ? item : item.left(tab), tab < 0 ? item : item.mid(tab + 1));
            }
            return cb;
        }
        // A lookup column whose list is missing or closed has nothing to offer and gets the
        // standard editor further down.
        if (ctl && ctl->Kind == ccLookup && ctl->LookupTable && ctl->LookupTable->Active()) {
            auto* cb = new QComboBox(parent);
            TDataSet* t = ctl->LookupTable;
            TField* k = t->FindField(ctl->LookupField);
            TField* d = t->FindField(ctl->LookupDisplay.isEmpty() ? ctl->LookupField : ctl->LookupDisplay);
            if (k && d)
                for (int i = 0, n = t->ViewRowCount(); i < n; ++i) cb->addItem(t->ViewText(i, d), t->ViewValue(i, k));
            return cb;
        }
        if (ctl && (ctl->Kind == ccDate || ctl->Kind == ccDateTime)) {
            auto* ed = new QDateTimeEdit(parent);
            ed->setCalendarPopup(true);
            ed->setDisplayFormat(ctl->Kind == ccDate ? "MM/dd/yy" : "MM/dd/yy hh:mm");
            // The format shows two digits of the year, which cannot tell one century from another,
            // so the range holds the editor to 2000 through 2099.
            ed->setDateRange(QDate(2000, 1, 1), QDate(2099, 12, 31));
            return ed;
        }
        auto* w = QStyledItemDelegate::createEditor(parent, option, index);
        if (auto* le = qobject_cast<QLineEdit*>(w); le && f) {
            TakeOnlyNumberKeys(le, f->DataType());
            // The record is in edit from the first key typed into its cell, so that Enter,
            // which posts a record being edited, posts what was typed.
            QObject::connect(le, &QLineEdit::textEdited, grid_, [grid = grid_] { grid->StartEditFromKey(); });
        }
        if (auto* le = qobject_cast<QLineEdit*>(w); le && f && IsTextType(f->DataType())) {
            // The tighter limit wins: a field of size 30 with MaxChars 10 takes 10 characters,
            // with MaxChars 50 it takes 30. A field without a size leaves the line edit's own
            // limit in place.
            int limit = f->Size > 0 ? f->Size : le->maxLength();
            if (ctl && ctl->MaxChars > 0) limit = std::min(limit, ctl->MaxChars);
            le->setMaxLength(limit);
        }
        return w;
    }

    void setEditorData(QWidget* editor, const QModelIndex& index) const override {
        const QVariant v = index.data(Qt::EditRole);
        if (auto* cb = qobject_cast<QComboBox*>(editor)) {
            // Pick lists keep their stored values as text and lookup lists keep the key in the
            // field's own type, so the value is sought first as text and then as it is.
            cb->setCurrentIndex(cb->findData(v.toString()));
            if (cb->currentIndex() < 0) cb->setCurrentIndex(cb->findData(v));
            return;
        }
        if (auto* ed = qobject_cast<QDateTimeEdit*>(editor)) {
            const QDateTime dt = v.toDateTime();
            // An empty date opens on today at midnight, as the editor has no way to show an empty
            // value.
            ed->setDateTime(dt.isValid() ? dt : QDateTime(QDate::currentDate(), QTime(0, 0)));
            return;
        }
        // What the clerk typed is not shown over by the record's own refresh.
        if (auto* le = qobject_cast<QLineEdit*>(editor); le && le->isModified()) return;
        QStyledItemDelegate::setEditorData(editor, index);
    }

    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override {
        if (auto* cb = qobject_cast<QComboBox*>(editor)) {
            // No choice means that the stored value was not among the items and the user picked
            // none; it is then left as it is instead of being overwritten.
            if (cb->currentIndex() >= 0) model->setData(index, cb->currentData(), Qt::EditRole);
            return;
        }
        if (auto* ed = qobject_cast<QDateTimeEdit*>(editor)) {
            model->setData(index, ed->dateTime(), Qt::EditRole);
            return;
        }
        QStyledItemDelegate::setModelData(editor, model, index);
    }

private:
    TwwDBGrid* grid_;
};

// ------------------------------------------------------------------ header and footer

namespace {

// A title is never cut: widths counted in characters of the cell font lose against a
// title's own font and the zoom.
int TitlePixels(const TwwDBGrid* grid, int column) {
    // Returns the width of the widest title line in the header's font plus 6 pixels, or 0 for a
    // column out of range. "On\nHand" needs only the room of Hand.
    if (column < 0 || size_t(column) >= grid->Columns().size()) return 0;
    int title = 0;
    const QFont font = grid->horizontalHeader()->font();
    for (const QString& line : grid->Columns()[size_t(column)].Title.split('\n'))
        title = std::max(title, TextPixels(font, line) + 6);
    return title;
}

void WidenColumnsToTitles(TwwDBGrid* grid) {
    // Columns are only widened, so a width set wider by hand stays. A hidden column reports width
    // 0 and is passed over, or it would reappear. The header's section count is checked because it
    // can lag behind columns_ during a rebuild.
    for (int i = 0; i < int(grid->Columns().size()) && i < grid->horizontalHeader()->count(); ++i)
        if (grid->columnWidth(i) > 0 && grid->columnWidth(i) < TitlePixels(grid, i)) grid->setColumnWidth(i, TitlePixels(grid, i));
}

}  // namespace

// Paints the titles, with a band of group names above them when any column has a group. It keeps
// two snapshots of what titles depend on, one for the size hint and one for the last full layout,
// and skips the work while they still match the grid.
class TwwDBGrid::Header : public QHeaderView {
public:
    explicit Header(TwwDBGrid* grid) : QHeaderView(Qt::Horizontal, grid), grid_(grid) {
        setSectionsClickable(true);
        setHighlightSections(false);
        setDefaultAlignment(Qt::AlignCenter);
    }

    // Measuring every title is the dearest part of laying the grid out, and the grid is laid
    // out again after each reopen: the answer is kept until what it depends on changes.
    QSize sizeHint() const override {
        if (hintValid_ && sameMeasure(hintKey_)) return hint_;
        if (forLayout_) {
            // The table view takes only the height, and the width would measure every title
            // again at each reset of a grid still being built.  Measuring polishes: so does this.
            for (int i = 0, n = count(); i < n; ++i)
                if (!isSectionHidden(i)) {
                    ensurePolished();
                    break;
                }
            // This answer is not stored, so a later call from outside the grid's own layout still
            // measures the full width.
            return QSize(0, titleHeight());
        }
        QSize s = QHeaderView::sizeHint();
        // The base class supplies the width; the height is replaced by one that counts title lines
        // and the group band.
        s.setHeight(titleHeight());
        hint_ = s;
        hintKey_ = metricsKey();
        hintValid_ = true;
        return s;
    }

    // Set while the grid lays itself out (QTableView::updateGeometries).
    bool forLayout_ = false;

protected:
    // A reset of the rows lays the header out again and repaints it whole, though its
    // sections and titles are those it shows: then only its geometry is brought up to date.
    void doItemsLayout() override {
        // The number of sections is compared too: after a change of columns the header may not yet
        // have its new sections, and then only the full layout creates them.
        const bool same = paintedValid_ && samePicture(paintedKey_) && count() == model()->columnCount(rootIndex());
        if (!same) {
            paintedKey_ = metricsKey();
            paintedValid_ = true;
            QHeaderView::doItemsLayout();
            return;
        }
        updateGeometries();
    }

    void changeEvent(QEvent* e) override {
        QHeaderView::changeEvent(e);
        if (e->type() == QEvent::FontChange || e->type() == QEvent::StyleChange) {
            // The widths were chosen for the old title font, so the columns are checked again once
            // the snapshots have been discarded.
            hintValid_ = paintedValid_ = false;
            if (grid_) WidenColumnsToTitles(grid_);
        }
    }

    // The titles never show the current column, so its moving repaints none of them.
    void currentChanged(const QModelIndex& current, const QModelIndex& old) override {
        if (highlightSections()) QHeaderView::currentChanged(current, old);
    }

    void paintSection(QPainter* p, const QRect& rect, int section) const override {
        if (section < 0 || section >= int(grid_->columns_.size())) return;
        const TColumnDef& col = grid_->columns_[size_t(section)];
        bool groups = false;
        // One grouped column is enough to reserve the band over all columns, which keeps the
        // titles on one level; titleHeight uses the same test and must go on doing so.
        for (const auto& c : grid_->columns_) groups = groups || !c.Group.isEmpty();
        QRect titleRect = rect;
        if (groups) {
            const int gh = fontMetrics().height() + 2;
            titleRect.setTop(rect.top() + gh);
            const QRect groupRect(rect.left(), rect.top(), rect.width(), gh);
            p->fillRect(groupRect, ToQColor(grid_->titleColor_));
            if (!col.Group.isEmpty()) {
                // The group name is centred over all its columns; each section paints its part.
                int first = section, last = section;
                while (first > 0 && grid_->columns_[size_t(first - 1)].Group == col.Group) --first;
                while (last + 1 < int(grid_->columns_.size()) && grid_->columns_[size_t(last + 1)].Group == col.Group) ++last;
                // Only neighbours with the same group name are joined, so a name that returns
                // further on gets its own heading. The positions may lie outside the viewport,
                // which keeps the name centred over the whole group while it is scrolled partly
                // out of sight.
                const int x0 = sectionViewportPosition(first);
                const int x1 = sectionViewportPosition(last) + sectionSize(last);
                p->save();
                p->setClipRect(groupRect);
                p->setPen(palette().color(QPalette::WindowText));
                p->drawText(QRect(x0, groupRect.top(), x1 - x0, gh), Qt::AlignCenter, col.Group);
                p->setPen(ToQColor(clGray));
                p->drawLine(groupRect.bottomLeft(), groupRect.bottomRight());
                // The dividing line is drawn at the group's last column only, so that the band
                // looks like one cell.
                if (section == last) p->drawLine(groupRect.topRight(), groupRect.bottomRight());
                p->restore();
            } else {
                p->save();
                p->setPen(ToQColor(clGray));
                p->drawLine(groupRect.topRight(), groupRect.bottomRight());
                p->restore();
            }
        }
        if (grid_->OnDrawTitleCell) {
            p->save();
            p->setClipRect(titleRect);
            // The handler supplies the background; the title text and the border lines are drawn
            // over it afterwards.
            grid_->OnDrawTitleCell(grid_, *p, titleRect, section);
            p->restore();
        } else {
            p->fillRect(titleRect, ToQColor(grid_->titleColor_));
        }
        p->save();
        p->setPen(palette().color(QPalette::WindowText));
        p->drawText(titleRect.adjusted(2, 1, -2, -1), Qt::AlignCenter, col.Title);
        p->setPen(ToQColor(clGray));
        p->drawLine(titleRect.topRight(), titleRect.bottomRight());
        p->drawLine(titleRect.bottomLeft(), titleRect.bottomRight());
        p->restore();
    }

private:
    int titleHeight() const {
        int lines = 1;
        bool groups = false;
        for (const auto& c : grid_->columns_) {
            lines = std::max<int>(lines, int(c.Title.count('\n')) + 1);
            groups = groups || !c.Group.isEmpty();
        }
        // With a font 15 high, titles of up to two lines and groups in use, the height is 15 * 3 +
        // 6 = 51.
        return fontMetrics().height() * (lines + (groups ? 1 : 0)) + 6;
    }

    // What the header's size and picture are made of, besides the font and style.
    struct TMetricsKey {
        // Holds title and group by turns, so column i is found at 2 * i and 2 * i + 1; metricsKey
        // fills it and sameMeasure reads it in that order.
        QStringList Titles;
        QList<bool> Hidden;
        QFont Font;
        const QStyle* Style = nullptr;
        TColor Color = 0;
        bool ReadOnly = false;
        bool OwnDrawing = false;
    };
    TMetricsKey metricsKey() const {
        TMetricsKey k;
        k.Titles.reserve(qsizetype(grid_->columns_.size()) * 2);
        for (const auto& c : grid_->columns_) k.Titles << c.Title << c.Group;
        for (int i = 0, n = count(); i < n; ++i) k.Hidden << isSectionHidden(i);
        k.Font = font();
        k.Style = style();
        k.Color = grid_->titleColor_;
        k.ReadOnly = grid_->readOnly_;
        k.OwnDrawing = bool(grid_->OnDrawTitleCell);
        return k;
    }
    // Compared where they stand: the grid is laid out far more often than its titles change.
    bool sameMeasure(const TMetricsKey& k) const {
        const auto& columns = grid_->columns_;
        // The sizes are compared first, which lets the loops below index both lists without
        // further checks.
        if (k.Titles.size() != qsizetype(columns.size()) * 2 || k.Hidden.size() != count() || k.Font != font() ||
            k.Style != style())
            return false;
        for (size_t i = 0; i < columns.size(); ++i)
            if (k.Titles[qsizetype(2 * i)] != columns[i].Title || k.Titles[qsizetype(2 * i + 1)] != columns[i].Group)
                return false;
        for (int i = 0; i < int(k.Hidden.size()); ++i)
            if (k.Hidden[i] != isSectionHidden(i)) return false;
        return true;
    }
    bool samePicture(const TMetricsKey& k) const {
        // Colour, read-only state and the presence of a title handler alter the picture but not
        // the size, so they are compared here and left out of sameMeasure.
        return k.Color == grid_->titleColor_ && k.ReadOnly == grid_->readOnly_ &&
               k.OwnDrawing == bool(grid_->OnDrawTitleCell) && sameMeasure(k);
    }

    TwwDBGrid* grid_;
    mutable QSize hint_;
    mutable TMetricsKey hintKey_;
    mutable bool hintValid_ = false;
    TMetricsKey paintedKey_;
    bool paintedValid_ = false;
};

// The row indicator column.  While the list is empty it keeps the width it had with rows:
// otherwise emptying the list before a reopen and filling it again would shift the titles
// and every cell sideways and back, painting the whole grid twice.
class TwwDBGrid::Indicator : public QHeaderView {
public:
    explicit Indicator(TwwDBGrid* grid) : QHeaderView(Qt::Vertical, grid), grid_(grid) {
        // As the table view's own row header.
        setSectionsClickable(true);
        setHighlightSections(true);
    }

    QSize sizeHint() const override {
        // The header view asks every measured row for its title; only the marked row has
        // one, so it is found once here rather than per row.
        marked_ = model() == static_cast<QAbstractItemModel*>(grid_->model_) ? grid_->model_->MarkedRow() : -1;
        // While this is set, sectionSizeFromContents takes the marked row from marked_ instead of
        // asking headerData, which would look up the current row again for every section measured.
        sizing_ = true;
        QSize s = QHeaderView::sizeHint();
        sizing_ = false;
        // The width is remembered whenever there are rows and used again when there are none;
        // before any row has been seen, the base class's answer stands.
        if (count() > 0) withRows_ = s.width();
        else if (withRows_ > 0) s.setWidth(withRows_);
        return s;
    }

protected:
    void changeEvent(QEvent* e) override {
        QHeaderView::changeEvent(e);
        // The width kept for an empty list was measured in the old font or style and no longer
        // applies.
        if (e->type() == QEvent::FontChange || e->type() == QEvent::StyleChange) withRows_ = 0;
    }

    // The header view measures the titles of the first and the last hundred rows each time
    // the rows change, and the grid's rows change many times over while a list opens; only
    // the marked row has a title, so each title is measured once per font and style.
    QSize sectionSizeFromContents(int row) const override {
        // Until the grid's model has been set on this header, marked_ and the row titles mean
        // nothing, so the base class does the measuring.
        if (model() != static_cast<QAbstractItemModel*>(grid_->model_)) return QHeaderView::sectionSizeFromContents(row);
        ensurePolished();  // as the header view's own measure does: polishing may change the font
        if (measuredFont_ != font() || measuredStyle_ != style()) {
            measured_.clear();
            measuredFont_ = font();
            measuredStyle_ = style();
        }
        const QString title = sizing_ ? (row == marked_ ? grid_->model_->RowMark() : QString())
                                      : grid_->model_->headerData(row, Qt::Vertical, Qt::DisplayRole).toString();
        // A title is empty, the arrow or the star, so at most three entries exist for a font and a
        // plain search is enough.
        for (const auto& [text, size] : measured_)
            if (text == title) return size;
        const QSize size = QHeaderView::sectionSizeFromContents(row);
        measured_.emplace_back(title, size);
        return size;
    }

private:
    TwwDBGrid* grid_;
    mutable int withRows_ = 0;
    mutable bool sizing_ = false;
    mutable int marked_ = -1;
    mutable std::vector<std::pair<QString, QSize>> measured_;
    mutable QFont measuredFont_;
    mutable const QStyle* measuredStyle_ = nullptr;
};

// A strip below the viewport that shows one text under each column. It takes positions and widths
// from the header while painting, so whatever moves or resizes a column must also repaint it: the
// constructor connects sectionResized, and scrollContentsBy covers horizontal scrolling.
class TwwDBGrid::Footer : public QWidget {
public:
    explicit Footer(TwwDBGrid* grid) : QWidget(grid), grid_(grid) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), ToQColor(clBtnFace));
        QHeaderView* h = grid_->horizontalHeader();
        p.setPen(palette().color(QPalette::WindowText));
        for (int i = 0; i < int(grid_->columns_.size()); ++i) {
            const QRect r(h->sectionViewportPosition(i), 0, h->sectionSize(i), height());
            if (r.right() < 0 || r.left() > width()) continue;
            p.setPen(ToQColor(clGray));
            p.drawRect(r.adjusted(0, 0, -1, -1));
            p.setPen(palette().color(QPalette::WindowText));
            const QString text = grid_->ColumnFooter(grid_->columns_[size_t(i)].FieldName);
            TField* f = grid_->model_->FieldOf(i);
            // The text follows the field's horizontal alignment, so totals stand under their
            // figures; without a live field it goes to the left.
            const Qt::Alignment a = f ? (f->Alignment & Qt::AlignHorizontal_Mask) : Qt::AlignLeft;
            p.drawText(r.adjusted(2, 0, -2, 0), int(a | Qt::AlignVCenter), text);
        }
    }

private:
    TwwDBGrid* grid_;
};

// ------------------------------------------------------------------ grid

namespace {
// Double click is not among the triggers, as it belongs to OnDblClick. SetReadOnly switches
// between these triggers and none.
const QAbstractItemView::EditTriggers kEditTriggers =
    QAbstractItemView::AnyKeyPressed | QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked;
}  // namespace

TwwDBGrid::TwwDBGrid(QWidget* parent) : QTableView(parent) {
    // The model has to exist before the row indicator, whose size hint reads it, and both headers
    // are in place before setModel connects them to it.
    model_ = new TDBGridModel(this);
    header_ = new Header(this);
    setHorizontalHeader(header_);
    setVerticalHeader(new Indicator(this));
    setModel(model_);
    setItemDelegate(new TGridDelegate(this));
    // Qt's own selection is switched off: marked rows are kept as bookmarks in selection_ and
    // painted by the delegate, so they follow their records and not row numbers.
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(kEditTriggers);
    setWordWrap(false);
    setTabKeyNavigation(true);
    setCornerButtonEnabled(false);
    QHeaderView* vh = verticalHeader();
    vh->setSectionResizeMode(QHeaderView::Fixed);
    vh->setDefaultSectionSize(fontMetrics().height() + 4);
    vh->setMinimumWidth(12);
    vh->setDefaultAlignment(Qt::AlignCenter);
    header_->setSectionResizeMode(QHeaderView::Interactive);
    header_->setMinimumSectionSize(8);
    footer_ = new Footer(this);
    footer_->hide();
    indicatorButton_ = new QPushButton(this);
    indicatorButton_->setFlat(true);
    indicatorButton_->setFocusPolicy(Qt::NoFocus);
    connect(indicatorButton_, &QPushButton::clicked, this, [this] {
        if (OnIndicatorButtonClick) OnIndicatorButtonClick(this);
    });
    connect(header_, &QHeaderView::sectionClicked, this, &TwwDBGrid::titleClicked);
    connect(header_, &QHeaderView::sectionResized, footer_, qOverload<>(&QWidget::update));

    link_.OnActiveChange = [this] {
        // The order matters: old bookmarks go first, then the columns are built, and only then are
        // there rows in which the current one can be found.
        dropStaleSelection();
        rebuildColumns();
        syncCurrentFromDataSet();
    };
    link_.OnLayoutChange = [this] {
        dropStaleSelection();
        // When the columns are still the same, only the field pointers are renewed, so widths the
        // user has dragged survive; a full rebuild would set them back.
        if (!retakeFields()) rebuildColumns();
        syncCurrentFromDataSet();
    };
    link_.OnDataSetChange = [this] {
        dropStaleSelection();
        TDataSet* ds = DataSet();
        const bool inserting = ds && ds->State() == dsInsert;
        // At the end of the data the new row goes last, otherwise it takes the place of the row
        // that was current before. With 5 rows and row 2 current it appears at row 2 and the old
        // rows 2 to 4 move to 3 to 5; an append appears at row 5. No insertion gives -1.
        const int insertAt = inserting ? (ds->Eof() ? ds->ViewRowCount() : std::max(0, lastRow_)) : -1;
        // The cheapest update that suffices is chosen: beginning or ending an insertion changes
        // the rows, as does a row count other than the header's section count, and both need a
        // reset. Otherwise repainting the cells is enough.
        if (inserting != (model_->InsertRow() >= 0)) model_->SetInsertRow(insertAt);
        else if (model_->rowCount() != verticalHeader()->count()) model_->Reset();
        else viewport()->update();
        syncCurrentFromDataSet();
    };
    link_.OnEditingChange = [this] {
        TDataSet* ds = DataSet();
        if (ds && ds->State() == dsBrowse) {
            editFromKey_ = false;
            // Posted or cancelled: the cell's editor has nothing left to take.
            if (state() == QAbstractItemView::EditingState)
                if (QWidget* ed = indexWidget(currentIndex())) closeEditor(ed, QAbstractItemDelegate::NoHint);
        }
        const bool inserting = ds && ds->State() == dsInsert;
        // The beginning or end of an insertion may have been handled already by OnDataSetChange;
        // testing the model's insert row keeps a second report from resetting the grid again.
        if (!inserting && model_->InsertRow() >= 0) model_->SetInsertRow(-1);
        else if (inserting && model_->InsertRow() < 0)
            model_->SetInsertRow(ds->Eof() ? ds->ViewRowCount() : std::max(0, lastRow_));
        syncCurrentFromDataSet();
    };
    link_.OnScroll = [this](int) { syncCurrentFromDataSet(); };
    link_.OnRecordChange = [this](TField*) { model_->RowChanged(CurrentRow()); };
    link_.OnUpdateData = [this] {
        // A cell editor still open holds text the record has not received. It is committed here,
        // before the post, through the delegate to the model's setData.
        if (state() == QAbstractItemView::EditingState) {
            QWidget* ed = indexWidget(currentIndex());
            if (!ed) ed = focusWidget();
            // The fallback to the focus widget can give the grid itself, which is not an editor
            // and has nothing to commit.
            if (ed && ed != this) {
                // Cleared first because setData may return early without touching the flag, and an
                // older refusal must not stop this post.
                cellRefused_ = false;
                commitData(ed);
                if (cellRefused_) {
                    // The refusal was shown; the record is not posted without the cell, whose
                    // text stays selected for the right figure.
                    if (auto* le = qobject_cast<QLineEdit*>(ed)) le->selectAll();
                    Abort();
                }
            }
        }
    };
}

// Keeps a change of the link's active state from rebuilding columns on a grid that is being
// destroyed.
TwwDBGrid::~TwwDBGrid() { link_.OnActiveChange = nullptr; }

void TwwDBGrid::SetDataSource(TDataSource* ds) {
    link_.SetDataSource(ds);
    // Called here directly, so that columns and fields match the new source without depending on
    // which events the link raised.
    rebuildColumns();
    syncCurrentFromDataSet();
}

int TwwDBGrid::Tag() const { return property("Tag").toInt(); }
void TwwDBGrid::SetTag(int tag) { setProperty("Tag", tag); }

void TwwDBGrid::SetSelected(const QStringList& lines) {
    selected_ = lines;
    rebuildColumns();
}

int TwwDBGrid::ColumnIndex(const QString& fieldName) const {
    // Field names are compared without regard to case and the first match counts; -1 means that no
    // such column is shown.
    for (size_t i = 0; i < columns_.size(); ++i)
        if (columns_[i].FieldName.compare(fieldName, Qt::CaseInsensitive) == 0) return int(i);
    return -1;
}

// Builds columns_ and fields_ side by side from the list given to SetSelected or, when that is
// empty, from the dataset's visible fields. Without an active dataset a given list still yields
// its titles, with null fields, so the grid does not stand blank before opening. Widths are reset
// to their calculated values.
void TwwDBGrid::rebuildColumns() {
    TDataSet* ds = link_.Active() ? DataSet() : nullptr;
    columns_.clear();
    fields_.clear();
    if (!selected_.isEmpty()) {
        for (const TColumnDef& c : ParseColumnList(selected_, ds)) {
            if (ds) fields_.push_back(ds->FindField(c.FieldName));
            else fields_.push_back(nullptr);
            columns_.push_back(c);
        }
    } else if (ds) {
        for (TField* f : ds->Fields()) {
            if (!f->Visible) continue;
            TColumnDef c;
            c.FieldName = f->FieldName;
            c.Width = f->DisplayWidth();
            c.Title = f->DisplayLabel();
            columns_.push_back(c);
            fields_.push_back(f);
        }
    }
    if (!ds) fields_.assign(columns_.size(), nullptr);
    fieldsGeneration_ = ds ? ds->FieldsGeneration() : 0;
    // The reset and each column's width would each lay the grid out again.
    holdGeometries_ = true;
    model_->SetInsertRow(ds && ds->State() == dsInsert ? std::max(0, lastRow_) : -1);
    // Needed besides the line above, which does nothing when the insert row is unchanged although
    // the columns are new.
    model_->Reset();
    applyWidths();
    holdGeometries_ = false;
    // The hold suppressed all layout requests, so the header's new size and the grid's own layout
    // are brought up to date here, once.
    header_->updateGeometry();
    updateGeometries();
}

// Renews the field pointers when the dataset would still give the same columns in the same order,
// and leaves titles and widths alone. On false nothing has been changed, as the pointers are
// gathered in a local list first, and the caller must then rebuild.
bool TwwDBGrid::retakeFields() {
    TDataSet* ds = link_.Active() ? DataSet() : nullptr;
    if (!ds) return false;
    std::vector<TField*> fields;
    if (!selected_.isEmpty()) {
        const std::vector<TColumnDef> cols = ParseColumnList(selected_, ds);
        if (cols.size() != columns_.size()) return false;
        for (size_t i = 0; i < cols.size(); ++i) {
            if (cols[i].FieldName != columns_[i].FieldName) return false;
            fields.push_back(ds->FindField(cols[i].FieldName));
        }
    } else {
        for (TField* f : ds->Fields())
            if (f->Visible) fields.push_back(f);
        if (fields.size() != columns_.size()) return false;
        for (size_t i = 0; i < fields.size(); ++i)
            if (fields[i]->FieldName != columns_[i].FieldName) return false;
    }
    fields_ = std::move(fields);
    fieldsGeneration_ = ds->FieldsGeneration();
    model_->Reset();
    return true;
}

int TwwDBGrid::CharsToPixels(int chars) const {
    // With an average character width of 7, ten characters take 10 * 7 + 4 = 74 pixels.
    return chars * fontMetrics().averageCharWidth() + 4;
}

int TwwDBGrid::ColumnPixels(int column) const {
    if (column < 0 || size_t(column) >= columns_.size()) return CharsToPixels(1);
    const int chars = std::max(1, columns_[size_t(column)].Width);
    const TField* f = size_t(column) < fields_.size() ? fields_[size_t(column)] : nullptr;
    const int title = TitlePixels(this, column);
    switch (f ? f->DataType() : ftUnknown) {
    case ftSmallint: case ftInteger: case ftWord: case ftFloat: case ftCurrency: case ftBCD: case ftAutoInc:
    case ftLargeint: {
        // Digits can be wider than the average character and a colour handler may print figures in
        // bold, so numeric columns are measured with bold zeros as well. For 8 characters at an
        // average of 6 and a bold zero of 8 that is max(52, 68) = 68 pixels, or more if the title
        // needs it.
        QFont bold = font();
        bold.setBold(true);
        return std::max({CharsToPixels(chars), QFontMetrics(bold).horizontalAdvance(QString(chars, QLatin1Char('0'))) + 4, title});
    }
    default:
        return std::max(CharsToPixels(chars), title);
    }
}

void TwwDBGrid::applyWidths() {
    for (size_t i = 0; i < columns_.size(); ++i) setColumnWidth(int(i), ColumnPixels(int(i)));
}

void TwwDBGrid::SetColumnControl(const QString& fieldName, const TColumnControlDef& def) {
    // Controls are kept by upper-case field name and not by column, so they can be set before the
    // dataset opens and survive a rebuild of the columns. A second definition for the same field
    // replaces the first.
    controls_.insert(fieldName.toUpper(), def);
    viewport()->update();
}

void TwwDBGrid::SetCheckBoxColumn(const QString& fieldName, const QString& checked, const QString& unchecked) {
    TColumnControlDef d;
    d.Kind = ccCheckBox;
    d.CheckedValue = checked;
    d.UncheckedValue = unchecked;
    SetColumnControl(fieldName, d);
}

void TwwDBGrid::SetPickListColumn(const QString& fieldName, const QStringList& items) {
    TColumnControlDef d;
    d.Kind = ccPickList;
    d.Items = items;
    SetColumnControl(fieldName, d);
}

void TwwDBGrid::SetLookupColumn(const QString& fieldName, TDataSet* table, const QString& keyField,
                                const QString& displayField) {
    TColumnControlDef d;
    d.Kind = ccLookup;
    // The list dataset is read whenever the column is painted. While it is closed, the cells show
    // empty and no drop-down is offered.
    d.LookupTable = table;
    d.LookupField = keyField;
    d.LookupDisplay = displayField;
    SetColumnControl(fieldName, d);
}

void TwwDBGrid::SetDateColumn(const QString& fieldName, bool withTime) {
    TColumnControlDef d;
    d.Kind = withTime ? ccDateTime : ccDate;
    SetColumnControl(fieldName, d);
}

const TColumnControlDef* TwwDBGrid::ColumnControl(int column) const {
    if (column < 0 || column >= int(columns_.size()) || controls_.isEmpty()) return nullptr;
    // The result points into controls_, so it must not be kept across a call to SetColumnControl.
    // nullptr stands for a plain text column.
    auto it = controls_.constFind(columns_[size_t(column)].FieldName.toUpper());
    return it == controls_.constEnd() ? nullptr : &it.value();
}

void TwwDBGrid::SetReadOnly(bool v) {
    readOnly_ = v;
    // A key opens an editor only while the grid may be edited: a register made writable
    // for a new row takes the name typed into it.
    setEditTriggers(v ? QAbstractItemView::NoEditTriggers : kEditTriggers);
    viewport()->update();
    header_->viewport()->update();  // title colours follow it
}

void TwwDBGrid::SetMultiSelect(bool v) {
    multiSelect_ = v;
    if (!v) UnselectAll();
}

int TwwDBGrid::CurrentRow() const {
    TDataSet* ds = DataSet();
    if (!ds || !ds->Active()) return -1;
    // This is a grid row and not a view row: during an insertion it is the extra row, and
    // otherwise the two numbers agree. -1 means that no dataset is open.
    if (model_->InsertRow() >= 0) return model_->InsertRow();
    return ds->ViewRowOfCurrent();
}

void TwwDBGrid::PrimeCellColors() {
    // Runs the colour handler once over the visible cells of the top row and throws the colours
    // away; what counts is that the handler has run before the next paint. A hidden or empty grid
    // would not call it when painting either.
    if (!OnCalcCellColors || !isVisible() || model_->rowCount() == 0) return;
    // The top row and the columns the viewport shows, as its paint would reach them.
    const int row = std::max(0, rowAt(0));
    const int first = std::max(0, columnAt(0));
    int last = columnAt(viewport()->width() - 1);
    // columnAt gives -1 when the columns end before the right edge of the viewport; then all
    // columns up to the last one are within reach.
    if (last < 0) last = model_->columnCount() - 1;
    for (int column = first; column <= last; ++column) {
        if (isColumnHidden(column)) continue;
        TGridCell cell = TGridDelegate::CellAt(this, model_->index(row, column));
        if (!cell.Field) continue;
        TCellColors colors;
        colors.Font = font();
        colors.Brush = palette().color(QPalette::Base);
        colors.FontColor = palette().color(QPalette::Text);
        OnCalcCellColors(cell, colors);
    }
}

bool TwwDBGrid::IsSelectedRow(int row) const {
    if (selection_.isEmpty()) return false;
    const int dr = model_->DataRow(row);
    // The record being inserted has no view row and therefore no bookmark, so it cannot be marked.
    if (dr < 0) return false;
    const TBookmark b = ViewRowBookmark(DataSet(), dr);
    return !b.isEmpty() && selection_.contains(b);
}

bool TwwDBGrid::IsSelectedRecord() const {
    TDataSet* ds = DataSet();
    return ds && ds->Active() && selection_.contains(ds->GetBookmark());
}

void TwwDBGrid::dropStaleSelection() {
    // Bookmarks name rows of the list they were taken on: after a reopen they would mark
    // other rows than the ones chosen.
    TDataSet* ds = DataSet();
    // A closed or missing dataset counts as generation 0. As long as the number stays the same,
    // the marks and the anchor of a range are kept.
    const quint64 generation = ds && ds->Active() ? ds->OpenGeneration() : 0;
    if (generation == selectionGeneration_) return;
    selectionGeneration_ = generation;
    selection_.clear();
    anchorRow_ = -1;
}

void TwwDBGrid::SelectRecord() {
    dropStaleSelection();
    TDataSet* ds = DataSet();
    if (!ds || !ds->Active() || ds->IsEmpty()) return;
    const TBookmark b = ds->GetBookmark();
    // A bookmark is entered once at most, so the list can be counted, and gone through without
    // meeting a record twice.
    if (!b.isEmpty() && !selection_.contains(b)) selection_.append(b);
    viewport()->update();
}

void TwwDBGrid::UnselectRecord() {
    TDataSet* ds = DataSet();
    if (!ds || !ds->Active()) return;
    selection_.removeAll(ds->GetBookmark());
    viewport()->update();
}

void TwwDBGrid::UnselectAll() {
    selection_.clear();
    viewport()->update();
}

void TwwDBGrid::selectRange(int fromRow, int toRow) {
    dropStaleSelection();
    TDataSet* ds = DataSet();
    if (!ds) return;
    // The range may be given in either direction: 7 and 4 mark rows 4 to 7. Rows are added to
    // those already marked, so a caller that wants only this range clears the selection first.
    if (fromRow > toRow) std::swap(fromRow, toRow);
    for (int r = fromRow; r <= toRow; ++r) {
        const int dr = model_->DataRow(r);
        if (dr < 0) continue;
        const TBookmark b = ViewRowBookmark(ds, dr);
        if (!b.isEmpty() && !selection_.contains(b)) selection_.append(b);
    }
    viewport()->update();
}

void TwwDBGrid::SetShowFooter(bool v) {
    showFooter_ = v;
    footer_->setVisible(v);
    updateGeometries();
}

void TwwDBGrid::SetColumnFooter(const QString& fieldName, const QString& text) {
    footers_.insert(fieldName.toUpper(), text);
    footer_->update();
}

void TwwDBGrid::SetTitleColor(TColor c) {
    titleColor_ = c;
    header_->viewport()->update();
}

void TwwDBGrid::SetIndicatorColor(TColor c) {
    QPalette pal = verticalHeader()->palette();
    pal.setColor(QPalette::Button, ToQColor(c));
    pal.setColor(QPalette::Window, ToQColor(c));
    // The text on the indicator stays readable: white on plain black, black on every other colour.
    pal.setColor(QPalette::ButtonText, ToQColor(c == clBlack ? clWhite : clBlack));
    verticalHeader()->setPalette(pal);
}

void TwwDBGrid::SetAlternatingRowColor(TColor c, bool on) {
    QPalette pal = palette();
    pal.setColor(QPalette::AlternateBase, ToQColor(c));
    setPalette(pal);
    setAlternatingRowColors(on);
}

// Brings the current cell, the row mark and lastRow_ into line with the dataset's current record,
// keeping the column. All link events that can move the record end here, and it can be called
// again without effect when nothing has moved.
void TwwDBGrid::syncCurrentFromDataSet() {
    const int row = CurrentRow();
    QModelIndex cur = currentIndex();
    if (row >= 0 && row < model_->rowCount()) {
        const int col = cur.isValid() ? cur.column() : 0;
        if (!cur.isValid() || cur.row() != row) {
            // Tells currentChanged that the dataset is the one leading; without it the change of
            // cell would be sent back as a move of the dataset.
            syncing_ = true;
            setCurrentIndex(model_->index(row, std::max(0, std::min(col, model_->columnCount() - 1))));
            syncing_ = false;
            scrollTo(currentIndex());
        }
    }
    verticalHeader()->viewport()->update();
    if (row != lastRow_) {
        const int old = lastRow_;
        // Stored before OnRowChanged runs, because the handler may move the dataset and so enter
        // this method again; the inner call must compare with the new row.
        lastRow_ = row;
        if (old >= 0) model_->RowChanged(old);
        // A dataset that closed moved to no row: handlers would only reopen it.
        if (OnRowChanged && (row >= 0 || (DataSet() && DataSet()->Active()))) OnRowChanged(this);
    }
}

void TwwDBGrid::moveDataSetTo(int row) {
    TDataSet* ds = DataSet();
    if (!ds || !ds->Active() || row < 0) return;
    const int dr = model_->DataRow(row);
    if (dr < 0) return;  // the record being inserted is already current
    const int cur = ds->ViewRowOfCurrent();
    // Staying on the same row must not disturb the record, as the check below would end an edit
    // that is still going on.
    if (cur == dr && model_->InsertRow() < 0) return;
    GuardedDataCall([&] {
        // Pending changes are settled before the record is left, and a refusal here skips the
        // move. The position is then read again, because posting can place the record elsewhere:
        // from row 3 to view row 7 the step is 4.
        ds->CheckBrowseMode();
        const int now = ds->ViewRowOfCurrent();
        if (now != dr) ds->MoveBy(dr - now);
    });
}

void TwwDBGrid::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
    QTableView::currentChanged(current, previous);
    if (syncing_ || !current.isValid()) return;
    if (!previous.isValid() || current.row() != previous.row()) {
        // The dataset may stay behind when its pending record is refused. The return to its row is
        // queued because the view is still in the middle of changing its current cell.
        moveDataSetTo(current.row());
        // A refused move leaves the grid on the dataset's record.
        if (CurrentRow() != current.row()) QMetaObject::invokeMethod(this, [this] { syncCurrentFromDataSet(); }, Qt::QueuedConnection);
    }
    // In a read-only grid the whole row is highlighted, which is more than the two cells the base
    // class repaints.
    viewport()->update();
}

void TwwDBGrid::StartEditFromKey() {
    TDataSet* ds = DataSet();
    if (!ds || !ds->Active() || ds->State() != dsBrowse) return;
    // The flag is set only when this key really began the edit. Later keys find the dataset in
    // edit state and return above, and an edit begun in some other way is not claimed.
    if (GuardedDataCall([this] { link_.Edit(); }) && ds->State() == dsEdit) editFromKey_ = true;
}

void TwwDBGrid::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) {
    // Read and cleared before the base class runs, since closing the editor or cancelling the edit
    // can raise further events that end up here again.
    const bool fromKey = std::exchange(editFromKey_, false);
    QTableView::closeEditor(editor, hint);
    // Escape in the cell takes back the edit its typing began.
    TDataSet* ds = DataSet();
    // Qt passes this hint when the editor is left with Escape. An insertion, or an edit that was
    // under way before the typing, is not cancelled along with the cell.
    if (hint == QAbstractItemDelegate::RevertModelCache && fromKey && ds && ds->State() == dsEdit)
        GuardedDataCall([ds] { ds->Cancel(); });
}

void TwwDBGrid::mouseReleaseEvent(QMouseEvent* e) {
    QTableView::mouseReleaseEvent(e);
    if (OnMouseUp) OnMouseUp(this);
}

void TwwDBGrid::mousePressEvent(QMouseEvent* e) {
    // The cell and the previous row are taken before the base class handles the press, as that can
    // scroll the grid and moves the current row.
    const QModelIndex idx = indexAt(e->position().toPoint());
    const int prevRow = CurrentRow();
    QTableView::mousePressEvent(e);
    if (!idx.isValid() || e->button() != Qt::LeftButton) return;
    if (multiSelect_) {
        const Qt::KeyboardModifiers mods = e->modifiers();
        // Marks from the anchor to the clicked row: with the anchor at 3, a click on 6 marks 3 to
        // 6. The anchor stays where it is, so a next Shift click on 1 starts from 3 again. Without
        // an anchor the row that was current before the click serves.
        if ((mods & Qt::ShiftModifier) && (multiOptions_ & msoShiftSelect)) {
            if (multiOptions_ & msoAutoUnselect) selection_.clear();
            selectRange(anchorRow_ >= 0 ? anchorRow_ : (prevRow >= 0 ? prevRow : idx.row()), idx.row());
        } else if (mods & Qt::ControlModifier) {
            // By now the press has moved the dataset to the clicked row, so the current record is
            // the one toggled.
            if (IsSelectedRecord()) UnselectRecord(); else SelectRecord();
            anchorRow_ = idx.row();
        } else {
            // Without msoAutoUnselect plain clicks collect rows one after another; with it each
            // click starts a new selection.
            if (multiOptions_ & msoAutoUnselect) selection_.clear();
            SelectRecord();
            anchorRow_ = idx.row();
        }
        viewport()->update();
    }
    const TColumnControlDef* ctl = ColumnControl(idx.column());
    if (ctl && ctl->Kind == ccCheckBox && (model_->flags(idx) & Qt::ItemIsUserCheckable)) {
        // The box changes at the press itself, since no editor is opened for it; setData then
        // checks once more that the dataset has reached this row.
        const bool on = idx.data(Qt::CheckStateRole).toInt() == Qt::Checked;
        model_->setData(idx, on ? Qt::Unchecked : Qt::Checked, Qt::CheckStateRole);
    }
}

void TwwDBGrid::mouseDoubleClickEvent(QMouseEvent* e) {
    const QModelIndex idx = indexAt(e->position().toPoint());
    if (idx.isValid() && OnDblClick) {
        // A handler takes the double click for itself and the base class does not see it.
        OnDblClick(this);
        return;
    }
    QTableView::mouseDoubleClickEvent(e);
}

void TwwDBGrid::changeEvent(QEvent* e) {
    QTableView::changeEvent(e);
    // Rows fit the font the grid has now (a zoom enlarges it after the grid was built).
    if (e->type() == QEvent::FontChange) verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);
}

void TwwDBGrid::showEvent(QShowEvent* e) {
    QTableView::showEvent(e);
    if (geometriesPending_) updateGeometries();
}

void TwwDBGrid::keyPressEvent(QKeyEvent* e) {
    const QModelIndex idx = currentIndex();
    // While an editor is open the space bar belongs to its text.
    if (e->key() == Qt::Key_Space && idx.isValid() && state() != EditingState) {
        const TColumnControlDef* ctl = ColumnControl(idx.column());
        if (ctl && ctl->Kind == ccCheckBox && (model_->flags(idx) & Qt::ItemIsUserCheckable)) {
            const bool on = idx.data(Qt::CheckStateRole).toInt() == Qt::Checked;
            model_->setData(idx, on ? Qt::Unchecked : Qt::Checked, Qt::CheckStateRole);
            return;
        }
    }
    // The row is noted before the base class moves, so that Shift with an arrow starts the range
    // where the user stood: from row 4, two steps down mark 4 to 5 and then 4 to 6.
    const int before = CurrentRow();
    QTableView::keyPressEvent(e);
    if (multiSelect_ && (multiOptions_ & msoShiftSelect) && (e->modifiers() & Qt::ShiftModifier) &&
        (e->key() == Qt::Key_Up || e->key() == Qt::Key_Down || e->key() == Qt::Key_PageUp ||
         e->key() == Qt::Key_PageDown)) {
        if (anchorRow_ < 0) anchorRow_ = before;
        selectRange(anchorRow_, CurrentRow());
    }
}

void TwwDBGrid::contextMenuEvent(QContextMenuEvent* e) {
    if (popup_) {
        popup_->Popup(e->globalPos());
        return;
    }
    QTableView::contextMenuEvent(e);
}

void TwwDBGrid::titleClicked(int section) {
    if (section < 0 || section >= int(columns_.size())) return;
    const QString name = columns_[size_t(section)].FieldName;
    // A title handler replaces the local sort altogether.
    if (OnTitleButtonClick) {
        OnTitleButtonClick(this, name);
        return;
    }
    if (LocalSort && DataSet()) {
        // The first click on a title sorts ascending, another on the same title turns the order
        // round, and a different title begins ascending again.
        const bool desc = (name == lastSortField_) ? !lastSortDesc_ : false;
        lastSortField_ = name;
        lastSortDesc_ = desc;
        GuardedDataCall([&] { LocalSort(DataSet(), name, desc); });
    }
}

void TwwDBGrid::updateGeometries() {
    if (holdGeometries_) return;
    // A hidden grid (being built, or on a tab not shown) is laid out once, as it is shown:
    // each column list, reset and resize would otherwise lay it out for no one.
    if (!isVisible()) {
        // showEvent reads this flag and does the layout that was put off.
        geometriesPending_ = true;
        return;
    }
    geometriesPending_ = false;
    // Tells the header's size hint that only its height is wanted. It must be cleared again at
    // once, or callers outside this layout would get a width of 0.
    if (header_) header_->forLayout_ = true;
    QTableView::updateGeometries();
    if (header_) header_->forLayout_ = false;
    if (!footer_ || !indicatorButton_) return;  // still being built
    const int fh = showFooter_ ? fontMetrics().height() + 6 : 0;
    const QMargins m = viewportMargins();
    // Setting the margins resizes the viewport and so leads back into this method; comparing first
    // ends that after one round. The margin is the room in which the footer lies.
    if (m.bottom() != fh) setViewportMargins(m.left(), m.top(), m.right(), fh);
    const QRect vp = viewport()->geometry();
    if (showFooter_) footer_->setGeometry(vp.left(), vp.bottom() + 1, vp.width(), fh);
    const int fw = frameWidth();
    // The button covers the corner where the two headers meet, in place of the table view's own
    // corner button, which the constructor switches off.
    indicatorButton_->setGeometry(fw, fw, verticalHeader()->width(), horizontalHeader()->height());
    indicatorButton_->setVisible(verticalHeader()->isVisible() && horizontalHeader()->isVisible());
}

void TwwDBGrid::scrollContentsBy(int dx, int dy) {
    QTableView::scrollContentsBy(dx, dy);
    // The footer is outside the viewport and does not scroll with it; it is repainted after the
    // base class has moved the header, from which it takes its positions.
    if (dx && showFooter_) footer_->update();
}
