// libFuzzer entry point for the ParamListText reader.  Built only by the fuzz build
// (QVN_FUZZ_PARAMLIST defined); in the test program this file is empty.
//
// Any text must either be refused with EThinParamListError or read into a list whose
// written text reads back to the same text; anything else (another exception, a crash,
// a read past the end under the address sanitizer) is a finding.

#ifdef QVN_FUZZ_PARAMLIST

#include "ThinNet/wire/ThinParamList.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray text(reinterpret_cast<const char*>(data), qsizetype(size));
    for (int form = 0; form < 2; ++form) {
        TThinParamList list;
        try {
            if (form == 0)
                list.ParseParamListText(text);
            else
                list.LoadFromText(text);
        } catch (const EThinParamListError&) {
            continue;
        }
        const QByteArray written = list.AsParamListText();
        TThinParamList back;
        back.ParseParamListText(written);
        if (back.AsParamListText() != written || back.Count() != list.Count())
            std::abort();
        for (int i = 0; i < list.Count(); ++i) {
            (void)list[i].AsString();
            (void)list[i].Value();
            (void)list[i].AsInteger();
            (void)list[i].AsDateTime();
        }
        (void)list.SubstituteParams({":A :B ':C'"}, {});
    }
    return 0;
}

#endif
