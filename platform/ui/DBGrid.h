#pragma once
// The data-aware grid: a QTableView over a model that reads the dataset's rows where they
// are (no copy), columns from a column list, per-cell colours, multi-selection as bookmarks,
// check-box, drop-down, lookup and date columns, a footer row and title events.
#include <QAbstractTableModel>
#include <QHash>
#include <QPointer>
#include <QSet>
#include <QTableView>
#include <functional>
#include <memory>
#include <vector>

#include "platform/ui/Colors.h"
#include "platform/ui/FieldDataLink.h"
#include "platform/ui/PopupMenu.h"

class QPushButton;
class TwwDBGrid;

// One line of a grid's column list: "FIELD\twidth\tTitle[\tF][\tgroup]".
struct TColumnDef {
    QString FieldName;
    int Width = 0;          // in characters
    QString Title;          // "~" already turned into a line break
    bool ReadOnly = false;  // "F" in the fourth place
    QString Group;          // shared header above the title
};

// Parses one column line.  A missing or non-numeric width gives defaultWidth; false for a
// line without a field name.
bool ParseColumnLine(const QString& line, TColumnDef& out, int defaultWidth = 10);
// Parses a column list; with a dataset, lines naming a field it does not have are skipped
// (and a bad width takes the field's display width).  Never fails: the good lines stand.
std::vector<TColumnDef> ParseColumnList(const QStringList& lines, const TDataSet* ds = nullptr);

class QPainter;
/// Draws a cell's text as QPainter::drawText(rect, alignment, text) draws it, from a line
/// laid out once per text and font: a grid draws the same texts at every repaint.
void DrawCellText(QPainter& p, const QRect& rect, int alignment, const QString& text);

/// QFontMetrics(font).horizontalAdvance(text), remembered per font and text: windows lay out
/// the same column titles each time they are built, and shaping a text costs far more than
/// looking it up.
int TextPixels(const QFont& font, const QString& text);

// How a column's cells are shown and edited.
enum TColumnControl { ccText, ccCheckBox, ccPickList, ccLookup, ccDate, ccDateTime };

struct TColumnControlDef {
    TColumnControl Kind = ccText;
    QString CheckedValue = "T", UncheckedValue = "F";
    QStringList Items;        // pick list: "display\tstored" or plain values
    TDataSet* LookupTable = nullptr;
    QString LookupField;      // key field of the lookup table (stored in the grid's field)
    QString LookupDisplay;    // field of the lookup table shown in the list
    int MaxChars = 0;         // text: typing stops there even when the field is wider
};

// Colours of one cell, filled by OnCalcCellColors.
struct TCellColors {
    QFont Font;
    QColor FontColor;
    QColor Brush;
};

// What the cell-colour handler knows of the cell being painted.
struct TGridCell {
    TwwDBGrid* Grid = nullptr;
    TField* Field = nullptr;  // the column's field
    int Row = 0;              // view row
    int Column = 0;
    bool Highlight = false;   // the current cell or a selected row
    bool Selected = false;    // the row is in the multi-selection
    // The value and display text of any field of the painted row (no cursor move).
    QVariant Value(const QString& fieldName = {}) const;
    QString Text(const QString& fieldName = {}) const;
    QString AsString(const QString& fieldName) const { return Value(fieldName).toString(); }
};

enum TMultiSelectOption { msoAutoUnselect = 1, msoShiftSelect = 2 };

class TDBGridModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit TDBGridModel(TwwDBGrid* grid);
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation o, int role) const override;

    // The column's field; null for a column without one and while the dataset's fields
    // are not those the columns were built on (closed, reopening, rebuilt unseen).
    TField* FieldOf(int column) const;
    // Display text of a cell, from the field's own display text.
    QString CellText(int row, int column) const;
    QVariant CellValue(int row, TField* field) const;
    // The whole model changed (open, close, refresh, new columns).
    void Reset();
    void RowChanged(int row);
    // View row of the record being inserted, -1 when none.
    int InsertRow() const { return insertRow_; }
    void SetInsertRow(int row);
    // The row the indicator marks (the record being inserted or the current one), -1 when
    // none, and its mark.
    int MarkedRow() const;
    QString RowMark() const;
    // Maps a view row of the model to the dataset's view row (skipping the inserted one).
    int DataRow(int row) const;

private:
    TwwDBGrid* grid_;
    int insertRow_ = -1;
};

class TwwDBGrid : public QTableView {
    Q_OBJECT
public:
    explicit TwwDBGrid(QWidget* parent = nullptr);
    ~TwwDBGrid() override;

    TDataSource* DataSource() const { return link_.DataSource(); }
    void SetDataSource(TDataSource* ds);
    TDataSet* DataSet() const { return link_.DataSet(); }

    // The column list, replaced at run time; lines for missing fields are skipped.
    QStringList Selected() const { return selected_; }
    void SetSelected(const QStringList& lines);
    const std::vector<TColumnDef>& Columns() const { return columns_; }
    int ColumnIndex(const QString& fieldName) const;
    // Without a column list every visible field of the dataset is a column.

    void SetColumnControl(const QString& fieldName, const TColumnControlDef& def);
    void SetCheckBoxColumn(const QString& fieldName, const QString& checked = "T",
                           const QString& unchecked = "F");
    void SetPickListColumn(const QString& fieldName, const QStringList& items);
    void SetLookupColumn(const QString& fieldName, TDataSet* table, const QString& keyField,
                         const QString& displayField);
    void SetDateColumn(const QString& fieldName, bool withTime = false);
    const TColumnControlDef* ColumnControl(int column) const;

    bool ReadOnly() const { return readOnly_; }
    void SetReadOnly(bool v);
    int Tag() const;
    void SetTag(int tag);

    // Multi-selection (dgMultiSelect) of whole records, held as bookmarks.
    bool MultiSelect() const { return multiSelect_; }
    void SetMultiSelect(bool v);
    int MultiSelectOptions() const { return multiOptions_; }
    void SetMultiSelectOptions(int options) { multiOptions_ = options; }
    const QList<TBookmark>& SelectedList() const { return selection_; }
    void SelectRecord();      // the current record joins the selection
    void UnselectRecord();
    void UnselectAll();
    bool IsSelectedRecord() const;  // the current record is selected
    bool IsSelectedRow(int row) const;

    // Footer row.
    bool ShowFooter() const { return showFooter_; }
    void SetShowFooter(bool v);
    QString ColumnFooter(const QString& fieldName) const { return footers_.value(fieldName.toUpper()); }
    void SetColumnFooter(const QString& fieldName, const QString& text);

    // Title and row-indicator look.
    void SetTitleColor(TColor c);
    TColor TitleColor() const { return titleColor_; }
    void SetIndicatorColor(TColor c);
    QPushButton* IndicatorButton() const { return indicatorButton_; }
    void SetAlternatingRowColor(TColor c, bool on);
    void SetPopupMenu(TPopupMenu* menu) { popup_ = menu; }
    TPopupMenu* PopupMenu() const { return popup_; }
    // Width in pixels of a column list width in characters.
    int CharsToPixels(int chars) const;
    // Width in pixels of a column at its set width in characters: a figure's column as wide
    // as that many bold digits, which are wider than the font's average character.
    int ColumnPixels(int column) const;

    // Current data row (view row of the dataset's current record), -1 when none.
    int CurrentRow() const;

    // Events.
    std::function<void(TGridCell& Cell, TCellColors& Colors)> OnCalcCellColors;
    // Runs OnCalcCellColors on the first row's cells as a paint would, the colours
    // dropped: what the handler changes of the grid itself (a grid narrowed to its
    // columns) is then laid out before the grid first paints, not painted twice.
    void PrimeCellColors();
    // The dataset's current record moved to another row (not when it closes).
    std::function<void(TwwDBGrid* Sender)> OnRowChanged;
    std::function<void(TwwDBGrid* Sender)> OnDblClick;
    std::function<void(TwwDBGrid* Sender, const QString& FieldName)> OnTitleButtonClick;
    std::function<void(TwwDBGrid* Sender)> OnIndicatorButtonClick;
    // A mouse button released over the rows (after the press changed the selection).
    std::function<void(TwwDBGrid* Sender)> OnMouseUp;
    // Paints a title cell instead of the style (title gradients).
    std::function<void(TwwDBGrid* Sender, QPainter& Canvas, const QRect& Rect, int Column)> OnDrawTitleCell;
    // Sorts a local dataset on a title click when set and no title handler is set.
    std::function<void(TDataSet* DataSet, const QString& FieldName, bool Descending)> LocalSort;

    TDBGridModel* GridModel() const { return model_; }

    /// A key typed into a cell's editor: the record goes into edit, as the first key
    /// typed into a cell does (a record refusing the edit shows why).
    void StartEditFromKey();

protected:
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void contextMenuEvent(QContextMenuEvent* e) override;
    void changeEvent(QEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void updateGeometries() override;
    void scrollContentsBy(int dx, int dy) override;

private:
    friend class TDBGridModel;
    friend class TGridDelegate;
    class Header;
    class Indicator;
    class Footer;
    void rebuildColumns();
    // The dataset made its fields anew: the same columns take the new field objects and
    // keep their widths; false when the columns would differ (rebuildColumns then).
    bool retakeFields();
    void applyWidths();
    void syncCurrentFromDataSet();
    void dropStaleSelection();
    void moveDataSetTo(int row);
    void selectRange(int fromRow, int toRow);
    void titleClicked(int section);

    TGridDataLink link_;
    TDBGridModel* model_ = nullptr;
    Header* header_ = nullptr;
    Footer* footer_ = nullptr;
    QPushButton* indicatorButton_ = nullptr;
    QStringList selected_;
    std::vector<TColumnDef> columns_;
    std::vector<TField*> fields_;
    quint64 fieldsGeneration_ = 0;  // the dataset's field generation fields_ was taken at
    QHash<QString, TColumnControlDef> controls_;
    bool readOnly_ = false;
    bool multiSelect_ = false;
    int multiOptions_ = 0;
    QList<TBookmark> selection_;
    int anchorRow_ = -1;
    quint64 selectionGeneration_ = 0;  // the dataset's open the selection was made on
    bool showFooter_ = false;
    QHash<QString, QString> footers_;
    TColor titleColor_ = clBtnFace;
    QPointer<TPopupMenu> popup_;
    bool syncing_ = false;
    bool cellRefused_ = false;  // the last value a cell's editor gave was refused
    bool editFromKey_ = false;  // the record's edit was begun by a key typed into a cell
    bool holdGeometries_ = false;  // columns being rebuilt: laid out once at the end
    bool geometriesPending_ = false;  // a lay-out asked for while hidden, done at the show
    int lastRow_ = -1;
    QString lastSortField_;
    bool lastSortDesc_ = false;
};
