// ttProviderRequest: metadata and provider requests of a client dataset.  The client
// reads the answer like an open: field definitions (ttRows), then the rows
// (ttPacketRows, which ends its wait).

#include "RequestDispatcher.h"

namespace {

constexpr int kMdDBMSName = 107;
constexpr char kSep = '\x02';
constexpr char kEnd = '\x04';
constexpr int kFtString = 1;

void ReplyDBMSName(TRequestContext& ctx)
{
    const QByteArray name = QByteArray::fromStdString(ctx.Session().Config().dbmsName);

    TThinStringLine defs;
    defs.SetToken(ttRows);
    defs.AddField(QByteArray("DBMS_NAME") + kSep + QByteArray::number(kFtString) + kSep +
                  QByteArray::number(std::max<qsizetype>(name.size(), 1)) + kSep + kEnd);
    ctx.Reply(defs);

    TThinStringLine rows;
    rows.SetToken(ttPacketRows);
    rows.AddField(int64_t{0});  // the whole result
    rows.AddField(name + kSep + kEnd + "NULL" + kEnd);
    ctx.Reply(rows);
}

void HandleProviderRequest(TRequestContext& ctx)
{
    TThinStringLine& m = ctx.Request();
    m.ReadFieldText();  // name
    m.ReadFieldText();  // parameter text
    m.ReadFieldText();  // DataBase
    const int64_t code = m.ReadFieldInteger();
    switch (code) {
    case kMdDBMSName:
        ReplyDBMSName(ctx);
        return;
    default:
        ctx.ReplySQLError(ServerErrorText("unsupported provider request " + std::to_string(code)));
    }
}

}  // namespace

void RegisterProviderHandlers(TRequestDispatcher& dispatcher)
{
    dispatcher.Register(ttProviderRequest, HandleProviderRequest);
}
