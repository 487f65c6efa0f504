/*
 * Gathers converted text in a memory buffer and writes it to a part file that takes the target's
 * name only at the end. A caller opens, writes any number of times and closes; each write appends
 * to the buffer and flushes it once it reaches BufferSize. A step that fails throws after the part
 * file has been closed and removed, and the handle is then -1, which turns later writes into
 * no-ops. OutputFileName serves only the messages, while the real target comes from the name given
 * to MyOpenFile.
 */
#include "exports/OutputFileWriter.h"

#include <QFile>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

// Bytes gathered before one write call; the file itself has no size limit.
constexpr qsizetype BufferSize = 4 << 20;

// Windows-1252 bytes 0x80 to 0x9F; 0 where the code page has no character.
constexpr char16_t High1252[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// The table index plus 0x80 is the byte: U+20AC stands at index 0 and gives 0x80. Code points 0x80
// to 0x9F themselves are not in the table and become "?".
char To1252(char32_t c)
{
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return char(c);
    for (int i = 0; i < 32; ++i)
        if (High1252[i] != 0 && High1252[i] == c) return char(0x80 + i);
    return '?';
}

QString Reason(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

}  // namespace

void AppendWindows1252(QByteArray& out, QStringView text)
{
    const qsizetype n = text.size();
    if (n == 0) return;
    // Room for one byte a unit, written in place and cut back to what was written.
    const qsizetype at = out.size();
    out.resize(at + n);
    char* d = out.data() + at;
    const char16_t* p = text.utf16();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t u = p[i];
        if (u < 0x80) {
            *d++ = char(u);
        } else if (QChar::isHighSurrogate(u) && i + 1 < n && QChar::isLowSurrogate(p[i + 1])) {
            // One character outside the code page, one "?".
            *d++ = '?';
            ++i;
        } else {
            *d++ = To1252(u);
        }
    }
    // A surrogate pair takes two units but yields one byte, so "A" followed by a pair reserves
    // three bytes and keeps two.
    out.resize(d - out.constData());
}

QByteArray ToWindows1252(QStringView text)
{
    QByteArray out;
    out.reserve(text.size());
    AppendWindows1252(out, text);
    return out;
}

// A file still open here was never closed whole, so it is dropped and not renamed.
TOutputFileWriter::~TOutputFileWriter() { DiscardFile(); }

// Always throws. The error number comes in as an argument because the close and unlink in
// DiscardFile may change errno.
void TOutputFileWriter::Fail(const QString& what, int error)
{
    const QString message = what + OutputFileName + QStringLiteral("\r") + Reason(error);
    DiscardFile();
    throw EOutputFileError(message.toStdString());
}

// A file left open by an earlier export is discarded first, since there is only one handle.
void TOutputFileWriter::MyOpenFile(const QString& fileName)
{
    DiscardFile();
    FPartName = fileName + QStringLiteral(".part");
    const QByteArray path = QFile::encodeName(FPartName);
    FHandle = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (FHandle < 0) {
        const int error = errno;
        const QString message = QStringLiteral("Cannot create file ") + fileName + QStringLiteral("\r") + Reason(error);
        throw EOutputFileError(message.toStdString());
    }
    FWritten = 0;
    FBuffer.clear();
    FBuffer.reserve(BufferSize + 4096);
}

void TOutputFileWriter::MyWrite(QStringView text)
{
    if (FHandle < 0 || text.isEmpty()) return;
    AppendWindows1252(FBuffer, text);
    if (FBuffer.size() >= BufferSize) Flush();
}

void TOutputFileWriter::MyWriteLn(QStringView text)
{
    if (FHandle < 0) return;
    AppendWindows1252(FBuffer, text);
    FBuffer.append("\r\n", 2);
    if (FBuffer.size() >= BufferSize) Flush();
}

void TOutputFileWriter::MyWriteBytes(const char* data, qsizetype length)
{
    if (FHandle < 0 || length <= 0) return;
    FBuffer.append(data, length);
    if (FBuffer.size() >= BufferSize) Flush();
}

// write may take only part of the data, so the loop moves on by what was accepted and simply
// repeats a call that a signal interrupted. The buffer is emptied once all is out, so BytesWritten
// does not count the same bytes twice.
void TOutputFileWriter::Flush()
{
    const char* p = FBuffer.constData();
    qsizetype left = FBuffer.size();
    while (left > 0) {
        const ssize_t n = ::write(FHandle, p, size_t(left));
        if (n < 0) {
            if (errno == EINTR) continue;
            Fail(QStringLiteral("Cannot write file "), errno);
        }
        p += n;
        left -= n;
        FWritten += n;
    }
    FBuffer.clear();
}

void TOutputFileWriter::MyCloseFile()
{
    if (FHandle < 0) return;
    Flush();
    if (::close(FHandle) != 0) {
        const int error = errno;
        // The handle is given up even though close failed, so that neither DiscardFile nor the
        // destructor closes it a second time.
        FHandle = -1;
        ::unlink(QFile::encodeName(FPartName).constData());
        FPartName.clear();
        const QString message = QStringLiteral("Cannot write file ") + OutputFileName + QStringLiteral("\r") + Reason(error);
        throw EOutputFileError(message.toStdString());
    }
    FHandle = -1;
    // Takes off the five characters of ".part" that MyOpenFile added.
    const QString target = FPartName.chopped(5);
    // On POSIX systems rename replaces an existing target in one step, so a reader finds either
    // the old file or the complete new one.
    if (::rename(QFile::encodeName(FPartName).constData(), QFile::encodeName(target).constData()) != 0) {
        const int error = errno;
        ::unlink(QFile::encodeName(FPartName).constData());
        FPartName.clear();
        const QString message = QStringLiteral("Cannot write file ") + target + QStringLiteral("\r") + Reason(error);
        throw EOutputFileError(message.toStdString());
    }
    // FWritten is kept, so BytesWritten still gives the size after a good close; DiscardFile sets
    // it to 0.
    FPartName.clear();
    FBuffer = QByteArray();
}

void TOutputFileWriter::DiscardFile()
{
    if (FHandle < 0) return;
    ::close(FHandle);
    FHandle = -1;
    ::unlink(QFile::encodeName(FPartName).constData());
    FPartName.clear();
    FBuffer = QByteArray();
    FWritten = 0;
}

TOutputFileWriter& OutputFileWriter()
{
    static TOutputFileWriter writer;
    return writer;
}
