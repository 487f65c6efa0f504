#pragma once
// A list of check boxes.  Each item carries an object (any value), an enabled state, and a
// text whose tab characters start columns at the TabWidth stops.  OnClickCheck fires only
// when the user ticks or unticks an item, never for changes made by code.
#include <QListWidget>
#include <QVariant>
#include <functional>

class TCheckListBox : public QListWidget {
    Q_OBJECT
public:
    explicit TCheckListBox(QWidget* parent = nullptr);

    int AddItem(const QString& text, const QVariant& object = {});
    void Clear();
    int Count() const { return count(); }
    QString Items(int index) const;
    void SetItems(int index, const QString& text);
    QVariant Objects(int index) const;
    void SetObjects(int index, const QVariant& object);
    bool Checked(int index) const;
    void SetChecked(int index, bool checked);
    bool ItemEnabled(int index) const;
    void SetItemEnabled(int index, bool enabled);
    int ItemIndex() const { return currentRow(); }
    void SetItemIndex(int index) { setCurrentRow(index); }
    // Column stops in pixels for tab characters in item texts (0 = the style's default).
    int TabWidth() const { return tabWidth_; }
    void SetTabWidth(int pixels);

    std::function<void(TCheckListBox* Sender, int Index)> OnClickCheck;

protected:
    void keyPressEvent(QKeyEvent* e) override;

private:
    class Delegate;
    int tabWidth_ = 0;
    int settingByCode_ = 0;
};
