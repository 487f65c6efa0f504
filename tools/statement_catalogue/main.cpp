// statement_catalogue: every statement variant of the registry, once per set of its
// sample values, as tab-separated lines: kinds, name, variant, where, the text with the
// samples written in.  Blanks and line breaks inside a text become single spaces, so
// that each statement is one line.

#include "statements/StatementRegistry.h"

#include <QCoreApplication>
#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    try {
        for (const TStatementDef& st : TStatementRegistry::Program().Statements())
            for (const TStatementVariant& v : st.Variants)
                for (int i = 0; i < std::max<int>(1, int(v.Samples.size())); ++i) {
                    const QString line = KindsText(st.Kinds) + u'\t' + st.Name + u'\t' + v.Name + u'\t' +
                                         v.Where.join(u' ').simplified() + u'\t' + v.SampleFilled(i).simplified();
                    std::fputs((line + u'\n').toUtf8().constData(), stdout);
                }
    } catch (const EStatementError& e) {
        std::fprintf(stderr, "statement_catalogue: %s\n", e.what());
        return 1;
    }
    return 0;
}
