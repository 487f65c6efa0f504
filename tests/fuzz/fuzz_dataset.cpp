// libFuzzer target over the dataset stream (field list, records, blobs) as a client
// reads it from a file, a string or the server.  The first byte picks the input's use:
// a stream of its own, or changes to a real stream of a table with every kind of field
// (bytes overwritten at fuzzed places, or the stream cut and the input appended).  A
// stream read must write back the same; a stream refused must leave the rows it was
// read into as they were.

#include "ThinNet/ThinCustomDataset.h"
#include "platform/data/DataError.h"
#include "tests/fuzz/FuzzRead.h"

#include <QDateTime>
#include <cstdint>
#include <cstdlib>

namespace {

std::unique_ptr<TThinDataSet> Table()
{
    auto ds = std::make_unique<TThinDataSet>();
    ds->Name = "ThinT";
    ds->FastFields << "ID,3,0" << "NAME,1,10" << "QTY,6,0" << "DAY,9,0" << "AT,11,0" << "MEMO,16,0"
                   << "BIG,25,0" << "OK,5,0" << "RAW,15,0";
    ds->Open();
    ds->AppendRecord({1, "ONE", 1.5, QDate(2026, 3, 4), QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7)), "memo",
                      qint64(3000000000), true, QByteArray("\x00\x01\xff", 3)});
    ds->AppendRecord({2, QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant(),
                      QVariant()});
    return ds;
}

const QByteArray& RealStream()
{
    static const QByteArray stream = Table()->SaveToString();
    return stream;
}


}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const QByteArray input(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    QByteArray stream;
    switch (data[0] % 3) {
    case 0:
        stream = input;
        break;
    case 1:  // (place, byte) pairs: two bytes of place, one of value
        stream = RealStream();
        for (qsizetype i = 0; i + 2 < input.size(); i += 3) {
            const int at = ((uchar(input[i]) << 8) | uchar(input[i + 1])) % stream.size();
            stream[at] = input[i + 2];
        }
        break;
    default:
        stream = RealStream().left(input.isEmpty() ? 0 : uchar(input[0]) * 2) + input.mid(1);
    }

    std::unique_ptr<TThinDataSet> target = Table();
    const QByteArray before = target->SaveToString();
    try {
        target->LoadFromStream(stream);
    } catch (const EDatabaseError&) {
        if (target->SaveToString() != before)
            std::abort();
        return 0;
    }
    try {
        ReadEveryValue(*target);
    } catch (const EDatabaseError&) {
    }
    const QByteArray written = target->SaveToString();
    std::unique_ptr<TThinDataSet> back;
    try {
        back = TThinDataSet::CreateFromString(written);
    } catch (const EDatabaseError&) {
        std::abort();  // what we wrote ourselves must read
    }
    if (!back || back->SaveToString() != written)
        std::abort();
    return 0;
}
