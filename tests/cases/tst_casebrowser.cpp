#include "OfficeFixture.h"
#include <QtTest>
class TstCaseBrowser : public QObject { Q_OBJECT private slots: void placeholder() {} };
QTEST_MAIN(TstCaseBrowser)
#include "tst_casebrowser.moc"
