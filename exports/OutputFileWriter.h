#pragma once
// The one output file the text exports write at a time (monthly, accounting, inventory and
// report files, the well-site CSV).  Text is appended byte for byte in Windows-1252, the
// 8-bit code page the receiving systems read; line ends only where a caller asks for one,
// no byte-order mark.  The file is filled as "<name>.part" through a large buffer and only
// renamed over the target when it is closed whole, so a failed or aborted run never leaves
// a half-written file and an earlier file of that name survives it.

#include <QByteArray>
#include <QString>
#include <QStringView>
#include <stdexcept>

/// A file step that failed: the message names the file and the system's reason.
class EOutputFileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// Appends text as Windows-1252 bytes; a character outside that code page becomes "?".
void AppendWindows1252(QByteArray& out, QStringView text);
QByteArray ToWindows1252(QStringView text);

class TOutputFileWriter {
public:
    ~TOutputFileWriter();

    /// Full path of the file being written; stored by the exporter before MyOpenFile.
    QString OutputFileName;
    /// Set by an exporter while it fills the file; an abort acts only while it is set.
    bool ExportInProgress = false;

    /// Creates "<name>.part" for the file.  A file that cannot be created throws
    /// EOutputFileError ("Cannot create file " + path + the reason) and nothing is open.
    void MyOpenFile(const QString& fileName);
    /// Appends the text (converted to Windows-1252); an empty text writes nothing.
    void MyWrite(QStringView text);
    /// Appends the text and CR LF.
    void MyWriteLn(QStringView text = {});
    /// Appends bytes that are already Windows-1252.
    void MyWriteBytes(const char* data, qsizetype length);
    /// Writes out what is buffered and renames the part file over the target; throws
    /// EOutputFileError when a step fails (the part file is then removed).
    void MyCloseFile();
    /// Closes and removes the part file; the target (and any earlier file of that name) is
    /// left as it was.  Nothing happens when no file is open.
    void DiscardFile();

    bool IsOpen() const { return FHandle >= 0; }
    /// Bytes written so far to the open file (buffered ones included).
    qint64 BytesWritten() const { return FWritten + FBuffer.size(); }

private:
    void Flush();
    void Fail(const QString& what, int error);
    int FHandle = -1;
    QString FPartName;
    QByteArray FBuffer;
    qint64 FWritten = 0;
};

/// The process-wide writer, shared by the menu's exports and the CSV export.
TOutputFileWriter& OutputFileWriter();
