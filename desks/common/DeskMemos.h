#pragma once
// The memo editor a ticket desk opens over one memo field (a ticket's comments or pick-list
// note, a line's lots or note), and the panel of a line's lots and note.

#include <QString>
#include <functional>

class QWidget;
class TDataSource;
class TDBMemo;

namespace DeskMemos {

/// Opens the memo dialog modally over `field` of `source`, captioned `caption`, owned by
/// `owner`.  The dialog frees itself; true when the text was saved.
bool EditMemo(QWidget* owner, TDataSource* source, const QString& field, const QString& caption);

/// EditMemo over a field of the current ticket line of `lines`; the dialog stores the text
/// and reopens the lines, and the same line (by its entry number) is current again after.
bool EditLineMemo(QWidget* owner, TDataSource* lines, const QString& field, const QString& caption);

/// The lots and note panel of a lines tab: "Product Lot #'s" on LOTS and "Product Note" on
/// NOTE of `source`, and a Close button that runs `onClose`.  Hidden until a line asks for it.
QWidget* MakeLotsPanel(QWidget* parent, const char* name, TDataSource* source, TDBMemo*& lots, TDBMemo*& note,
                       std::function<void()> onClose);

}  // namespace DeskMemos
