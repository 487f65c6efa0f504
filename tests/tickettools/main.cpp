// test_tickettools: the ticket edits after posting, the ticket tools, the reprint list and
// the side windows against a real thinserver on the demo database; windows run offscreen.

#include "tdm/Support.h"

#include <QApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    const int rc = RUN_ALL_TESTS();
    TdmServer::TearDownAll();
    return rc;
}
