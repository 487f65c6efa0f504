// libFuzzer target over the messages a server pushes to a client and the client's
// socket hands on: coded messages, coded parameter lists and streams, SQL errors with
// their custom lists, chat and broadcast texts, and the rows, dataset streams, cursors
// and refetched values addressed to a dataset of the connection.  The first byte picks
// the input's use: a whole message text (header and fields), or a message of one of
// these kinds whose fields are the input cut at 0x07.  A refusal is an error the
// client reports (a runtime_error kind, or a field that is no integer); anything else
// is a finding.  Messages that end the program, move the connection or replace the
// program file are not sent here: they act on the process, not on texts.

#include "ThinNet/ThinClientDataSet.h"
#include "ThinNet/ThinClientSocket.h"
#include "tests/fuzz/FuzzRead.h"

#include <QCoreApplication>
#include <cstdint>
#include <cstdlib>
#include <stdexcept>

namespace {

constexpr int kKinds[] = {ttCodedMessage, ttCodedStream, ttCodedParamList, ttCodedParamList2, ttSQLError,
                          ttChatMessage, ttShowMessage, ttBroadcast, ttMessageDialog, ttEndWait,
                          ttRows, ttPacketRows, ttDataSetStream, ttServerCursor, ttRefetchResult,
                          ttBlobStream, ttBlobUpdateFailed, ttEndWaitText, ttUtilityRequest};

bool Allowed(int token)
{
    for (int k : kKinds)
        if (k == token)
            return true;
    return false;
}

class TFuzzSocket : public TThinClientSocket {
public:
    using TThinClientSocket::DispatchReply;
};

struct TClient {
    TFuzzSocket socket;
    TThinClientDataSet ds;
    QStringList seen;  // what the handlers were given, read as the program reads it

    TClient()
    {
        ds.SetThinClientSocket(&socket);
        (void)socket.DataSetNumber(&ds);
        socket.OnCodedMessage = [this](TThinClientSocket&, int id, const QString& text) {
            seen << QString::number(id) + text.section('\t', 0, 0) + text.section('\t', 1);
        };
        socket.OnCodedStream = [this](TThinClientSocket&, int, const QByteArray& stream) {
            seen << QString::fromUtf8(stream);
        };
        socket.OnCodedParamList = [this](TThinClientSocket&, int, TThinParamList& list) { ReadList(list); };
        socket.OnServerUtilityInfoEvent = [this](TThinClientSocket&, int, TThinParamList& list) { ReadList(list); };
        socket.OnCustomSQLError = [this](TThinClientSocket&, TThinParamList& list) { ReadList(list); };
        socket.OnSQLError = [this](TThinClientSocket&, const QString& text) { seen << text; };
        socket.OnChatMessage = [this](TThinClientSocket&, const QString& text) { seen << text; };
        socket.OnServerBroadcast = [this](TThinClientSocket&, const QString& text) { seen << text; };
    }

    void ReadList(TThinParamList& list)
    {
        for (int i = 0; i < list.Count(); ++i) {
            seen << list[i].Name() << list[i].AsString();
            (void)list[i].Value();
        }
        (void)list.AsParamListText();
    }
};

QCoreApplication& App()
{
    static int argc = 1;
    static char name[] = "coded_fuzzer";
    static char* argv[] = {name, nullptr};
    static QCoreApplication* app = new QCoreApplication(argc, argv);
    return *app;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    (void)App();
    const QByteArray input(reinterpret_cast<const char*>(data + 2), qsizetype(size - 2));
    TThinStringLine message;
    try {
        if (data[0] & 1) {
            message.SetText(input);
        } else {
            TThinStringLine built;
            built.SetToken(kKinds[data[1] % std::size(kKinds)]);
            built.SetDatasetId(data[0] & 2 ? 1 : 0);
            const QList<QByteArray> fields = input.split('\x07');
            for (qsizetype i = 0; i < fields.size() && i < TThinStringLine::MaxFields; ++i)
                built.AddField(fields[i]);
            message.SetText(built.PrependHeader());
        }
        if (!Allowed(message.Token()))
            return 0;
    } catch (const EStringLineException&) {
        return 0;
    }

    TClient client;
    try {
        client.socket.DispatchReply(message);
        if (client.ds.Active() || client.ds.FieldCount() > 0) {
            client.ds.Open();
            ReadEveryValue(client.ds);
        }
    } catch (const std::runtime_error&) {
    } catch (const std::invalid_argument&) {
    }
    return 0;
}
