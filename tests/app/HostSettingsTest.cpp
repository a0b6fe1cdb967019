/*
 * Reads text settings back through the store from a native per-user QSettings tree moved into a
 * temporary folder, so that a run neither sees nor changes the user's own settings.
 */
#include "app/HostSettings.h"

#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

using namespace relaywatch;

class HostSettingsTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(m_settingsRoot.isValid());
        // QSettings applies a new path only to objects made afterwards, so this has to run before
        // the first store or QSettings is created.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_settingsRoot.path());
    }

    void missingKeyGivesTheDefault()
    {
        QtHostSettingsStore store;
        QCOMPARE(store.readText("Peak Systems", "UI-View32", "Program Folder", "fallback"),
            std::string("fallback"));
    }

    void readsTheHostsProgramFolder()
    {
        {
            // The scope ends the writer, whose destructor writes the value out before the store
            // reads it.
            QSettings host(QStringLiteral("Peak Systems"), QStringLiteral("UI-View32"));
            host.setValue(
                QStringLiteral("UI-View32/Program Folder"), QStringLiteral("/opt/uiview/"));
        }
        QtHostSettingsStore store;
        QCOMPARE(store.readText("Peak Systems", "UI-View32", "Program Folder", ""),
            std::string("/opt/uiview/"));
        QCOMPARE(store.readText("Peak Systems", "UI-View32", "Other", "d"), std::string("d"));
    }

private:
    QTemporaryDir m_settingsRoot;
};

QTEST_GUILESS_MAIN(HostSettingsTest)
#include "HostSettingsTest.moc"
