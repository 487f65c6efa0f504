#pragma once
// Edit controls, plain and data-aware.  A data-aware control shows its field of the data
// source's current record, puts the dataset into edit state when the user types (and the
// data source allows), and writes the value back when the user leaves it, picks a value or
// the dataset posts.  A refused value is reported (see ControlErrors.h) and the field shown
// again.
#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <functional>
#include <memory>

#include "platform/ui/Colors.h"
#include "platform/ui/FieldDataLink.h"
#include "platform/ui/UiTypes.h"

// Plain one-line edit with a case rule and a tag.
class TEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit TEdit(QWidget* parent = nullptr);
    TEditCharCase CharCase() const { return charCase_; }
    void SetCharCase(TEditCharCase c);
    int Tag() const;
    void SetTag(int tag);

protected:
    void keyPressEvent(QKeyEvent* e) override;
    TEditCharCase charCase_ = ecNormal;
};

// The lookup edit of lists and pickers (ELookUp...): upper case, a change handler that runs
// the lookup, and two background colours for a running and an idle lookup.
class TLookupEdit : public TEdit {
    Q_OBJECT
public:
    explicit TLookupEdit(QWidget* parent = nullptr);
    TColor BusyColor = 0x80FFFF;  // light yellow
    TColor IdleColor = clWindow;
    void SetBusy(bool busy);
    bool Busy() const { return busy_; }
    // Sets the text and runs the change handler at once, once, even for the same text.
    void SetLookupText(const QString& text);
    std::function<void(TLookupEdit* Sender)> OnChange;

private:
    bool busy_ = false;
};

// A one-line edit bound to a field: max length from the field's size, case rule, read-only
// when the field or dataset cannot change.
class TDBEdit : public TEdit {
    Q_OBJECT
public:
    explicit TDBEdit(QWidget* parent = nullptr);
    TDataSource* DataSource() const { return link_.DataSource(); }
    void SetDataSource(TDataSource* ds) { link_.SetDataSource(ds); }
    QString DataField() const { return link_.FieldName(); }
    void SetDataField(const QString& name) { link_.SetFieldName(name); }
    TField* Field() const { return link_.Field(); }
    bool ReadOnlyData() const { return readOnly_; }
    void SetReadOnlyData(bool v);
    /// Typing stops at n characters even when the field is wider (0: the field's size).
    void SetMaxChars(int n);

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;

private:
    void showField();
    TFieldDataLink link_;
    bool readOnly_ = false;
    int maxChars_ = 0;
};

// The same control under the name the forms give the InfoPower edit.
class TwwDBEdit : public TDBEdit {
    Q_OBJECT
public:
    using TDBEdit::TDBEdit;
};

// Check box storing "T"/"F" (ValueChecked / ValueUnchecked).  Any other value, NULL
// included, shows unchecked and is kept until the user clicks.
class TwwCheckBox : public QCheckBox {
    Q_OBJECT
public:
    explicit TwwCheckBox(QWidget* parent = nullptr);
    TDataSource* DataSource() const { return link_.DataSource(); }
    void SetDataSource(TDataSource* ds) { link_.SetDataSource(ds); }
    QString DataField() const { return link_.FieldName(); }
    void SetDataField(const QString& name) { link_.SetFieldName(name); }
    QString ValueChecked = "T";
    QString ValueUnchecked = "F";
    int Tag() const;
    void SetTag(int tag);

protected:
    void nextCheckState() override;

private:
    void showField();
    TFieldDataLink link_;
};

// Combo box whose items are "display\tstored" (or plain values).  A stored value not in the
// list shows empty and is kept until the user picks.
class TwwDBComboBox : public QComboBox {
    Q_OBJECT
public:
    explicit TwwDBComboBox(QWidget* parent = nullptr);
    TDataSource* DataSource() const { return link_.DataSource(); }
    void SetDataSource(TDataSource* ds) { link_.SetDataSource(ds); }
    QString DataField() const { return link_.FieldName(); }
    void SetDataField(const QString& name) { link_.SetFieldName(name); }
    void SetItems(const QStringList& items);
    QStringList Items() const { return items_; }
    // Stored value of an item.
    QString StoredValue(int index) const;
    // When the user closes the drop-down, never when it merely goes out of sight.
    std::function<void(TwwDBComboBox* Sender)> OnCloseUp;
    std::function<void(TwwDBComboBox* Sender)> OnChange;

protected:
    void showPopup() override;
    void hidePopup() override;

private:
    void showField();
    TFieldDataLink link_;
    QStringList items_;
    bool popupOpen_ = false;
};

// Drop-down of the rows of a list dataset: shows LookupDisplay, stores LookupField into the
// data field.
class TwwDBLookupCombo : public QComboBox {
    Q_OBJECT
public:
    explicit TwwDBLookupCombo(QWidget* parent = nullptr);
    TDataSource* DataSource() const { return link_.DataSource(); }
    void SetDataSource(TDataSource* ds) { link_.SetDataSource(ds); }
    QString DataField() const { return link_.FieldName(); }
    void SetDataField(const QString& name) { link_.SetFieldName(name); }
    TDataSet* LookupTable() const { return table_; }
    void SetLookupTable(TDataSet* ds);
    QString LookupField;     // key field of the list dataset
    QString LookupDisplay;   // shown field of the list dataset (LookupField when empty)
    // Re-reads the list rows (after the list dataset changed).
    void RefreshList();
    // When the user closes the drop-down, never when it merely goes out of sight.
    std::function<void(TwwDBLookupCombo* Sender)> OnCloseUp;

protected:
    void showPopup() override;
    void hidePopup() override;

private:
    void showField();
    bool popupOpen_ = false;
    TFieldDataLink link_;
    TGridDataLink listLink_;
    std::unique_ptr<TDataSource> listSource_;
    TDataSet* table_ = nullptr;
};

// Date or date-time picker bound to a field.  Two-digit years are read as 20xx; NULL shows
// empty.
class TwwDBDateTimePicker : public QDateTimeEdit {
    Q_OBJECT
public:
    explicit TwwDBDateTimePicker(QWidget* parent = nullptr);
    TDataSource* DataSource() const { return link_.DataSource(); }
    void SetDataSource(TDataSource* ds) { link_.SetDataSource(ds); }
    QString DataField() const { return link_.FieldName(); }
    void SetDataField(const QString& name) { link_.SetFieldName(name); }
    bool WithTime() const { return withTime_; }
    void SetWithTime(bool v);
    // The shown value; invalid when empty.
    QDateTime Value() const;
    void SetValue(const QDateTime& v);
    std::function<void(TwwDBDateTimePicker* Sender)> OnCloseUp;
    std::function<void(TwwDBDateTimePicker* Sender)> OnChange;
    /// The drop-down calendar, made on first use; a day picked in it closes up.
    QCalendarWidget* calendarWidget();

protected:
    QDateTime dateTimeFromText(const QString& text) const override;
    QValidator::State validate(QString& input, int& pos) const override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    void showField();
    void userChanged(const QDateTime& v);
    TFieldDataLink link_;
    bool withTime_ = false;
    int settingByCode_ = 0;
    bool calendarWired_ = false;
};

// Multi-line memo bound to a field, limited to the field's size; OnClick runs when the user
// clicks it (a form may open its own editor there).
class TDBMemo : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit TDBMemo(QWidget* parent = nullptr);
    TDataSource* DataSource() const { return link_.DataSource(); }
    void SetDataSource(TDataSource* ds) { link_.SetDataSource(ds); }
    QString DataField() const { return link_.FieldName(); }
    void SetDataField(const QString& name) { link_.SetFieldName(name); }
    int MaxLength() const { return maxLength_; }
    void SetMaxLength(int n) { maxLength_ = n; }
    std::function<void(TDBMemo* Sender)> OnClick;

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void insertFromMimeData(const QMimeData* source) override;
    void focusOutEvent(QFocusEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    void showField();
    TFieldDataLink link_;
    int maxLength_ = 0;
    int settingByCode_ = 0;
};

// A picture held in a blob field (JPEG or any format Qt reads), scaled to fit.
class TDBImage : public QLabel {
    Q_OBJECT
public:
    explicit TDBImage(QWidget* parent = nullptr);
    TDataSource* DataSource() const { return link_.DataSource(); }
    void SetDataSource(TDataSource* ds) { link_.SetDataSource(ds); }
    QString DataField() const { return link_.FieldName(); }
    void SetDataField(const QString& name) { link_.SetFieldName(name); }
    const QImage& Picture() const { return image_; }

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    void showField();
    void rescale();
    TFieldDataLink link_;
    QImage image_;
};

// Read-only text of a field (its display text).
class TDBText : public QLabel {
    Q_OBJECT
public:
    explicit TDBText(QWidget* parent = nullptr);
    TDataSource* DataSource() const { return link_.DataSource(); }
    void SetDataSource(TDataSource* ds) { link_.SetDataSource(ds); }
    QString DataField() const { return link_.FieldName(); }
    void SetDataField(const QString& name) { link_.SetFieldName(name); }

private:
    TFieldDataLink link_;
};

// The quantity edit (Eqty): a floating-point entry, signed or not, with a number of
// decimals.  Its key and enter events go to handlers the owning form sets.
class TAdvEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit TAdvEdit(QWidget* parent = nullptr);
    bool Signed() const { return signed_; }
    void SetSigned(bool v);
    int Precision() const { return precision_; }
    void SetPrecision(int decimals);
    // Show every decimal (fixed) or the shortest form of the number.
    bool FixedDecimals = false;
    double FloatValue() const;
    void SetFloatValue(double v);
    int Tag() const;
    void SetTag(int tag);

    // Before the edit handles a typed character; set Key to 0 to swallow it.
    std::function<void(TAdvEdit* Sender, QChar& Key)> OnKeyPress;
    // Before the edit handles any key; set Key to 0 to swallow it.
    std::function<void(TAdvEdit* Sender, int& Key, Qt::KeyboardModifiers Shift)> OnKeyDown;
    std::function<void(TAdvEdit* Sender)> OnEnter;
    std::function<void(TAdvEdit* Sender)> OnExit;

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;

private:
    void updateValidator();
    bool signed_ = true;
    int precision_ = 3;
};

// Number spinner bound to a field.
class TwwDBSpinEdit : public QDoubleSpinBox {
    Q_OBJECT
public:
    explicit TwwDBSpinEdit(QWidget* parent = nullptr);
    TDataSource* DataSource() const { return link_.DataSource(); }
    void SetDataSource(TDataSource* ds) { link_.SetDataSource(ds); }
    QString DataField() const { return link_.FieldName(); }
    void SetDataField(const QString& name) { link_.SetFieldName(name); }
    std::function<void(TwwDBSpinEdit* Sender)> OnChange;

private:
    void showField();
    TFieldDataLink link_;
    int settingByCode_ = 0;
};
