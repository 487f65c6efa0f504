#pragma once
// Display and editing properties of fields: copied from one field to another, from one
// dataset to another, and read from a component stream of field components (the form a
// server or a saved layout hands them over in).

#include <QByteArray>
#include <QString>
#include <memory>

class QIODevice;
class TDataSet;
class TField;

/// Copies from Source to Dest: display label and width, the position among the dataset's
/// fields (only WithIndex), tag, read-only, alignment, required, visible; and, when both
/// fields are of the kind, the edit mask of text fields, the display and edit formats of
/// numeric fields, the range of integer fields, currency and precision of floating fields,
/// the display values of boolean fields, the display format and edit mask of date-time fields.
void CopyFieldProperties(TField* Dest, TField* Source, bool WithIndex);
/// For every field of Source whose name Dest has with the same type: CopyFieldProperties
/// with the position.
void CopyFieldPropertiesFrom(TDataSet* Source, TDataSet* Dest);
/// Reads field components one after the other (from the stream's start when Rewind) until
/// its end; each whose name is a field of DataSet gives that field its properties
/// (without the position).  An active DataSet is refreshed; the stream is freed.  A
/// stream that is no component stream raises EDatabaseError "Invalid stream format", and
/// a component of a class not registered "Class <name> not found"; fields already given
/// their properties keep them.
void LoadFieldProperties(TDataSet* DataSet, std::unique_ptr<QIODevice> Stream, bool Rewind);
void LoadFieldProperties(TDataSet* DataSet, const QByteArray& Stream);
/// The fields of DataSet as the component stream LoadFieldProperties reads.
QByteArray SaveFieldProperties(TDataSet* DataSet);

/// The field class a component stream names for a field type ("TStringField", ...), and
/// the type of a registered class name (ftUnknown for a name not registered).
QString FieldClassName(int DataType);
int FieldClassType(const QString& ClassName, bool* Registered = nullptr);
