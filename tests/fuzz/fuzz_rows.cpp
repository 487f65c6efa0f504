// libFuzzer target over the rows and field definitions a server sends a client dataset.
// The input holds the definitions and the rows, cut at the first 0x07; with the first
// byte odd, fixed definitions of every field kind stand in for the fuzzed ones, so that
// the rows meet real layouts.  Bytes 0x08 cut the rows into packets (first, appended,
// last).  Every value is read back, and the rows stored must survive the dataset's own
// stream unchanged.  A refusal is an EDatabaseError; anything else is a finding.

#include "ThinNet/ThinClientDataSet.h"
#include "platform/data/DataError.h"
#include "tests/fuzz/FuzzRead.h"

#include <cstdint>
#include <cstdlib>

namespace {

QByteArray Def(const char* name, int type, int size)
{
    return QByteArray(name) + '\x02' + QByteArray::number(type) + '\x02' + QByteArray::number(size) + "\x02\x04";
}

const QByteArray& EveryKind()
{
    static const QByteArray defs = Def("S", 1, 12) + Def("SI", 2, 0) + Def("I", 3, 0) + Def("B", 5, 0) +
                                   Def("F", 6, 0) + Def("C", 7, 0) + Def("N", 8, 0) + Def("D", 9, 0) +
                                   Def("T", 10, 0) + Def("DT", 11, 0) + Def("BY", 12, 8) + Def("BL", 15, 0) +
                                   Def("M", 16, 0) + Def("L", 25, 0) + Def("W", 24, 6);
    return defs;
}


}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const bool fixed = data[0] & 1;
    const QByteArray input(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    const qsizetype cut = input.indexOf('\x07');
    QByteArray defs = cut < 0 ? QByteArray() : input.left(cut);
    const QByteArray rows = cut < 0 ? input : input.mid(cut + 1);
    if (fixed)
        defs = EveryKind();

    TThinClientDataSet ds;
    try {
        ds.ReceiveFieldDefs(defs);
        const QList<QByteArray> packets = rows.split('\x08');
        for (qsizetype i = 0; i < packets.size(); ++i) {
            const bool last = i + 1 == packets.size();
            ds.ReceiveRowsText(i == 0 ? (last ? 0 : 7) : (last ? -2 : -1), packets[i]);
        }
        ds.Open();
        ReadEveryValue(ds);
    } catch (const EDatabaseError&) {
        return 0;
    }
    if (!ds.Active())
        return 0;
    const QByteArray stream = ds.SaveToString();
    const std::unique_ptr<TThinDataSet> back = TThinDataSet::CreateFromString(stream);
    if (!back || back->RecordCount() != ds.RecordCount() || back->SaveToString() != stream)
        std::abort();
    return 0;
}
