#pragma once
// Free routines the data layer shares: byte-string search and fields with 1-based
// positions, command-line switches, streams and typed packing, the frame prefix and
// the HTTP request header of the wire, the byte scrambler, bit routines, and the
// server address kept in the settings store.

#include <QByteArray>
#include <QByteArrayView>
#include <QIODevice>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>

class QBuffer;
class QSettings;

// ---- text routines (byte strings, positions 1-based, 0 = not found) ----

/// Position of the n-th occurrence of c; 0 for an empty text, n <= 0 or too few occurrences.
int FindNthChar(const QByteArray& text, char c, int n);

/// First position at or after |start| where pattern matches; '?' in the pattern matches
/// any byte.  A negative start asks for a case-blind match (letters differing only in
/// bit 0x20).  0 when nothing matches or the arguments leave no room for a match.
int FindPattern(const QByteArray& text, const QByteArray& pattern, int start);

/// Replaces every case-sensitive match of pattern, going on after each inserted
/// replacement.  Plain substring replacement: no word boundaries.
void ReplaceAll(QByteArray& text, const QByteArray& pattern, const QByteArray& replacement);

/// n = 0: the text before the first separator; n >= 1: the text between the n-th
/// separator and the next one.  Empty when the closing separator is missing.
QByteArray ExtractField(const QByteArray& text, int n, char separator);

/// The text after the first separator; the whole text when it does not occur.
QByteArray TextAfter(const QByteArray& text, const QByteArray& separator);
/// The text before the first separator; empty when it does not occur.
QByteArray TextBefore(const QByteArray& text, const QByteArray& separator);

/// Case-blind containment (both sides in capitals).  An empty needle is never contained,
/// so an empty switch name matches no parameter.
bool ContainsText(const QByteArray& needle, const QByteArray& text);
bool ContainsText(const QString& needle, const QString& text);

/// Strict decimal (optional sign, digits only); 0 for anything else or on overflow.
int IntFromText(const QByteArray& text);
int64_t Int64FromText(const QByteArray& text);
/// IntFromText of count bytes from the 1-based start.
int IntFromSubstring(const QByteArray& text, int start, int count);
/// 0 for an empty text; otherwise a number with '.' as decimal separator.
/// Raises std::invalid_argument for a text that is not a number.
double FloatFromText(const QByteArray& text);

// ---- command-line switches ----

/// The program's parameters without the program itself (QCoreApplication::arguments()
/// from the second on); empty when no application object exists.
QStringList ProgramParameters();

/// 1-based index of the first parameter containing name (ContainsText); 0 when none.
int FindSwitch(const QString& name, const QStringList& params = ProgramParameters());
bool HasSwitch(const QString& name, const QStringList& params = ProgramParameters());
/// The text after "=" of the first parameter containing name; empty when none.
QString SwitchValue(const QString& name, const QStringList& params = ProgramParameters());
/// For the first parameter containing name + "=": the five characters after the first
/// name.length() + 1 characters, read with IntFromText; 0 when none.
int SwitchInt(const QString& name, const QStringList& params = ProgramParameters());

// ---- streams and packing ----

/// A new memory stream holding the bytes, open for reading and writing at position 0.
std::unique_ptr<QBuffer> StreamFromText(const QByteArray& bytes);
/// Writes the bytes at the stream's position and rewinds it to 0.
void TextToStream(const QByteArray& bytes, QIODevice& stream);
/// All bytes of a random-access stream from position 0; the position ends at the end.
QByteArray StreamToText(QIODevice& stream);

constexpr char PackedDoubleTag = 0x05;
constexpr char PackedIntegerTag = 0x06;
/// 0x05 followed by the 8-byte little-endian IEEE double.
QByteArray PackDouble(double value);
/// A 9-byte text tagged 0x05, or a raw 8-byte double not starting with 0x05; else 0.
double UnpackDouble(const QByteArray& text);
/// A 5-byte text tagged 0x06 holding a 32-bit little-endian integer; else 0.
int32_t UnpackInteger(const QByteArray& text);

/// The wire frame: the text's length as a 32-bit little-endian integer, then the text.
QByteArray FrameText(const QByteArray& text);

/// The row that ends a rows text: "NULL" and 0x04.
inline QByteArray EndRowText() { return QByteArray("NULL\x04", 5); }
/// True when a rows text ends with the end row standing as a row of its own (every
/// value of a real row is followed by 0x02, so a row's last bytes are 0x02 0x04).
bool EndsWithEndRow(QByteArrayView rows);

/// What ScrambleBytes adds to every byte.
constexpr uint8_t ThinScrambleAmount = 0x2B;
/// Raises every byte by ThinScrambleAmount, modulo 256.  The client never unscrambles.
QByteArray ScrambleBytes(const QByteArray& bytes);

// ---- wire request header ----

/// The HTTP/1.0 POST header that wraps a frame of `length` bytes, ending with
/// "Content-Length: <length>" and an empty line.  An empty address gives the
/// "POST THINHTTP / HTTP/1.0" form; proxiedPortText is empty when there is no port.
QByteArray BuildHttpPost(qint64 length, const QString& address, const QString& proxiedAddress,
                         const QString& proxiedPortText);
/// BuildHttpPost for data.size() followed by the data.
QByteArray BuildHttpRequest(const QByteArray& data, const QString& address,
                            const QString& proxiedAddress, const QString& proxiedPortText);

// ---- bits of a 32-bit value (bit numbers 0..31; others are ignored) ----

bool TestBit(uint32_t value, int bit);
void SetBit(uint32_t& value, int bit);
void ClearBit(uint32_t& value, int bit);

// ---- option sets and 4-byte integers in message texts ----

/// A set of up to 16 options (bit n = option n) as the integer a message carries.
int OptionsToInt(uint32_t options);
/// The low 16 bits of a message's integer back to a set.
uint32_t IntToOptions(int value);
/// An int32 as a 4-byte little-endian text.
QByteArray IntToStr4(int32_t value);
/// The int32 at a 1-based position of a text; 0 when fewer than 4 bytes stand there.
int32_t Str4ToInt(const QByteArray& text, int position);

// ---- server address in the settings store ----

/// The settings of the connection side: key Software\Brevlin\ThinServer of the
/// current user (an INI file under the user's config folder).
std::unique_ptr<QSettings> ThinServerSettings();
/// The value IPForTesting under "Misc"; empty when absent.
QString ReadServerAddress();
