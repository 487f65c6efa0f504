#include "ThinRoutines.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QSettings>
#include <QtEndian>

#include <cstring>
#include <limits>
#include <stdexcept>

// ---- text routines ----

int FindNthChar(const QByteArray& text, char c, int n)
{
    if (text.isEmpty() || n <= 0)
        return 0;
    int seen = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == c && ++seen == n)
            return int(i + 1);
    }
    return 0;
}

namespace {

bool PatternCharMatches(uint8_t t, uint8_t p, bool caseBlind)
{
    if (t == p || p == '?')
        return true;
    // Letters differ from their other case only in bit 0x20; the rule is applied to the
    // whole range 65..122 on purpose, as callers rely on it.
    return caseBlind && t >= 65 && t <= 122 && p <= 122 && uint8_t(t ^ 0x20) == p;
}

}  // namespace

int FindPattern(const QByteArray& text, const QByteArray& pattern, int start)
{
    const bool caseBlind = start < 0;
    const qint64 from = caseBlind ? -qint64(start) : qint64(start);
    const qint64 len = text.size();
    const qint64 plen = pattern.size();
    if (len == 0 || plen == 0 || from == 0 || from > len || plen > len - from + 1)
        return 0;
    const auto* t = reinterpret_cast<const uint8_t*>(text.constData());
    const auto* p = reinterpret_cast<const uint8_t*>(pattern.constData());
    for (qint64 i = from - 1; i + plen <= len; ++i) {
        qint64 k = 0;
        while (k < plen && PatternCharMatches(t[i + k], p[k], caseBlind))
            ++k;
        if (k == plen)
            return int(i + 1);
    }
    return 0;
}

void ReplaceAll(QByteArray& text, const QByteArray& pattern, const QByteArray& replacement)
{
    if (pattern.isEmpty())
        return;
    int pos = FindPattern(text, pattern, 1);
    while (pos > 0) {
        text.replace(pos - 1, pattern.size(), replacement);
        const qint64 next = qint64(pos) + replacement.size();
        if (next > text.size())
            break;
        pos = FindPattern(text, pattern, int(next));
    }
}

QByteArray ExtractField(const QByteArray& text, int n, char separator)
{
    if (n < 0)
        return {};
    if (n == 0) {
        const int end = FindNthChar(text, separator, 1);
        return end > 0 ? text.left(end - 1) : QByteArray();
    }
    const int begin = FindNthChar(text, separator, n);
    const int end = FindNthChar(text, separator, n + 1);
    if (begin == 0 || end == 0)
        return {};
    return text.mid(begin, end - begin - 1);
}

QByteArray TextAfter(const QByteArray& text, const QByteArray& separator)
{
    const qsizetype at = separator.isEmpty() ? -1 : text.indexOf(separator);
    return at < 0 ? text : text.mid(at + separator.size());
}

QByteArray TextBefore(const QByteArray& text, const QByteArray& separator)
{
    const qsizetype at = separator.isEmpty() ? -1 : text.indexOf(separator);
    return at < 0 ? QByteArray() : text.left(at);
}

bool ContainsText(const QByteArray& needle, const QByteArray& text)
{
    return !needle.isEmpty() && text.toUpper().contains(needle.toUpper());
}

bool ContainsText(const QString& needle, const QString& text)
{
    return !needle.isEmpty() && text.toUpper().contains(needle.toUpper());
}

namespace {

bool ParseDecimal(const QByteArray& text, int64_t lo, int64_t hi, int64_t& out)
{
    qsizetype i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+'))
        negative = text[i++] == '-';
    if (i == text.size())
        return false;
    // Accumulate negatively so that the smallest value fits.
    int64_t value = 0;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (c < '0' || c > '9')
            return false;
        const int digit = c - '0';
        if (value < (std::numeric_limits<int64_t>::min() + digit) / 10)
            return false;
        value = value * 10 - digit;
    }
    if (!negative) {
        if (value == std::numeric_limits<int64_t>::min())
            return false;
        value = -value;
    }
    if (value < lo || value > hi)
        return false;
    out = value;
    return true;
}

}  // namespace

int IntFromText(const QByteArray& text)
{
    int64_t v = 0;
    return ParseDecimal(text, std::numeric_limits<int32_t>::min(),
                        std::numeric_limits<int32_t>::max(), v)
               ? int(v)
               : 0;
}

int64_t Int64FromText(const QByteArray& text)
{
    int64_t v = 0;
    return ParseDecimal(text, std::numeric_limits<int64_t>::min(),
                        std::numeric_limits<int64_t>::max(), v)
               ? v
               : 0;
}

int IntFromSubstring(const QByteArray& text, int start, int count)
{
    if (start < 1 || count <= 0 || start > text.size())
        return 0;
    return IntFromText(text.mid(start - 1, count));
}

double FloatFromText(const QByteArray& text)
{
    if (text.isEmpty())
        return 0.0;
    bool ok = false;
    // Qt's parse is locale-free ('.' separator), the program's fixed number format.
    const double v = text.trimmed().toDouble(&ok);
    if (!ok)
        throw std::invalid_argument("'" + text.toStdString() + "' is not a valid floating point value");
    return v;
}

// ---- command-line switches ----

QStringList ProgramParameters()
{
    if (!QCoreApplication::instance())
        return {};
    return QCoreApplication::arguments().mid(1);
}

int FindSwitch(const QString& name, const QStringList& params)
{
    for (qsizetype i = 0; i < params.size(); ++i) {
        if (ContainsText(name, params[i]))
            return int(i + 1);
    }
    return 0;
}

bool HasSwitch(const QString& name, const QStringList& params)
{
    return FindSwitch(name, params) > 0;
}

QString SwitchValue(const QString& name, const QStringList& params)
{
    const int i = FindSwitch(name, params);
    if (i == 0)
        return {};
    const QString& p = params[i - 1];
    const qsizetype eq = p.indexOf(QLatin1Char('='));
    return eq < 0 ? p : p.mid(eq + 1);
}

int SwitchInt(const QString& name, const QStringList& params)
{
    const int i = FindSwitch(name + QLatin1Char('='), params);
    if (i == 0)
        return 0;
    // Positional on purpose: the value is read right after name + "=" at the start.
    return IntFromText(params[i - 1].mid(name.size() + 1, 5).toUtf8());
}

// ---- streams and packing ----

std::unique_ptr<QBuffer> StreamFromText(const QByteArray& bytes)
{
    auto stream = std::make_unique<QBuffer>();
    stream->setData(bytes);
    stream->open(QIODevice::ReadWrite);
    return stream;
}

void TextToStream(const QByteArray& bytes, QIODevice& stream)
{
    if (!stream.isOpen())
        stream.open(QIODevice::ReadWrite);
    stream.write(bytes);
    stream.seek(0);
}

QByteArray StreamToText(QIODevice& stream)
{
    if (!stream.isOpen())
        return {};
    stream.seek(0);
    return stream.readAll();
}

QByteArray PackDouble(double value)
{
    QByteArray out(9, Qt::Uninitialized);
    out[0] = PackedDoubleTag;
    qToLittleEndian(value, out.data() + 1);
    return out;
}

double UnpackDouble(const QByteArray& text)
{
    if (text.size() == 9 && text[0] == PackedDoubleTag)
        return qFromLittleEndian<double>(text.constData() + 1);
    if (text.size() == 8 && text[0] != PackedDoubleTag)
        return qFromLittleEndian<double>(text.constData());
    return 0.0;
}

int32_t UnpackInteger(const QByteArray& text)
{
    if (text.size() == 5 && text[0] == PackedIntegerTag)
        return Str4ToInt(text, 2);
    return 0;
}

QByteArray FrameText(const QByteArray& text)
{
    return IntToStr4(int32_t(text.size())) + text;
}

int OptionsToInt(uint32_t options) { return int(options & 0xFFFFu); }

uint32_t IntToOptions(int value) { return uint32_t(value) & 0xFFFFu; }

QByteArray IntToStr4(int32_t value)
{
    QByteArray out(4, Qt::Uninitialized);
    qToLittleEndian(value, out.data());
    return out;
}

int32_t Str4ToInt(const QByteArray& text, int position)
{
    if (position < 1 || qsizetype(position) + 3 > text.size())
        return 0;
    return qFromLittleEndian<int32_t>(text.constData() + position - 1);
}

QByteArray ScrambleBytes(const QByteArray& bytes)
{
    QByteArray out(bytes.size(), Qt::Uninitialized);
    const auto* in = reinterpret_cast<const uint8_t*>(bytes.constData());
    auto* o = reinterpret_cast<uint8_t*>(out.data());
    for (qsizetype i = 0; i < bytes.size(); ++i)
        o[i] = uint8_t(in[i] + ThinScrambleAmount);
    return out;
}

// ---- wire request header ----

QByteArray BuildHttpPost(qint64 length, const QString& address, const QString& proxiedAddress,
                         const QString& proxiedPortText)
{
    QByteArray h;
    if (address.isEmpty())
        h += "POST THINHTTP / HTTP/1.0\r\n\r\n";
    else
        h += "POST http://" + proxiedAddress.toUtf8() + ':' + proxiedPortText.toUtf8() +
             "/ HTTP/1.0\r\n";
    h += "Accept: */*\r\n"
         "Accept-Language: en-us\r\n"
         "Content-Type: application/x-www-form-urlencoded\r\n"
         "User-Agent: Mozilla/4.0 \r\n";
    if (!proxiedAddress.isEmpty()) {
        h += "HOST: " + proxiedAddress.toUtf8();
        if (!proxiedPortText.isEmpty())
            h += ':' + proxiedPortText.toUtf8();
        h += "\r\n";
    } else {
        h += "Host: localhost\r\n";
    }
    h += "Connection: Keep-Alive\r\n"
         "Content-Length: " + QByteArray::number(length) + "\r\n\r\n";
    return h;
}

QByteArray BuildHttpRequest(const QByteArray& data, const QString& address,
                            const QString& proxiedAddress, const QString& proxiedPortText)
{
    return BuildHttpPost(data.size(), address, proxiedAddress, proxiedPortText) + data;
}

// ---- bits ----

bool TestBit(uint32_t value, int bit)
{
    return bit >= 0 && bit < 32 && (value & (uint32_t(1) << bit)) != 0;
}

void SetBit(uint32_t& value, int bit)
{
    if (bit >= 0 && bit < 32)
        value |= uint32_t(1) << bit;
}

void ClearBit(uint32_t& value, int bit)
{
    if (bit >= 0 && bit < 32)
        value &= ~(uint32_t(1) << bit);
}

// ---- server address ----

std::unique_ptr<QSettings> ThinServerSettings()
{
    // On Windows this pair is exactly HKCU\Software\Brevlin\ThinServer; here it is
    // Brevlin/ThinServer.ini in the user's config folder.
    return std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope,
                                       QStringLiteral("Brevlin"), QStringLiteral("ThinServer"));
}

QString ReadServerAddress()
{
    auto s = ThinServerSettings();
    return s->value(QStringLiteral("Misc/IPForTesting")).toString();
}

bool EndsWithEndRow(QByteArrayView rows)
{
    static constexpr QByteArrayView end("NULL\x04", 5);
    return rows.endsWith(end) && (rows.size() == end.size() || rows[rows.size() - end.size() - 1] == '\x04');
}
