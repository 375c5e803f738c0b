// The strict JSON reader against Node's JSON.parse, the reader of every
// phone's browser, over the corpus kept beside this file.
#include "remote/StrictJson.h"

#include "support/TestSupport.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

using namespace tvx;

namespace {

struct Case {
    QString text;
    bool loss = false;  // refused here though a browser reads it
};

std::vector<Case> corpus()
{
    QFile file(test::sourceDir() + "/tests/remote/strict-json-corpus.txt");
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    std::vector<Case> cases;
    for (QByteArray line : file.readAll().split('\n')) {
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        Case k;
        k.loss = line.startsWith('!');
        if (k.loss)
            line.remove(0, 1);
        const QJsonDocument wrapped = QJsonDocument::fromJson('[' + line + ']');
        EXPECT_TRUE(wrapped.isArray() && wrapped.array().at(0).isString()) << line.toStdString();
        k.text = wrapped.array().at(0).toString();
        cases.push_back(k);
    }
    return cases;
}

// Whether JSON.parse reads each text, in order.
std::vector<bool> browserReads(const QString &node, const std::vector<Case> &cases)
{
    QJsonArray texts;
    for (const Case &k : cases)
        texts.append(k.text);
    QProcess process;
    process.start(node, {"-e", "let s='';process.stdin.on('data',d=>s+=d).on('end',()=>{"
                               "console.log(JSON.stringify(JSON.parse(s).map(t=>{"
                               "try{JSON.parse(t);return true}catch(e){return false}})))})"});
    process.write(QJsonDocument(texts).toJson(QJsonDocument::Compact));
    process.closeWriteChannel();
    EXPECT_TRUE(process.waitForFinished(-1));
    std::vector<bool> reads;
    for (const QJsonValue &v : QJsonDocument::fromJson(process.readAllStandardOutput()).array())
        reads.push_back(v.toBool());
    return reads;
}

} // namespace

// What the store takes a browser reads; what a browser refuses the store
// refuses; the only texts it refuses that a browser reads are the marked losses.
TEST(StrictJson, ReadsAsJsonParseDoes)
{
    const QString node = QStandardPaths::findExecutable("node");
    if (node.isEmpty())
        GTEST_SKIP() << "node is not installed";
    const std::vector<Case> cases = corpus();
    ASSERT_GT(cases.size(), 90u);
    const std::vector<bool> browser = browserReads(node, cases);
    ASSERT_EQ(browser.size(), cases.size());
    int taken = 0;
    for (size_t i = 0; i < cases.size(); ++i) {
        const Case &k = cases[i];
        SCOPED_TRACE(k.text.left(40).toStdString());
        const bool ours = !StrictJson::error(k.text.toUtf8());
        if (k.loss) {
            EXPECT_TRUE(browser[i]) << "a loss the browser does not read belongs with the others";
            EXPECT_FALSE(ours);
        } else {
            EXPECT_EQ(ours, browser[i]);
        }
        taken += ours;
    }
    EXPECT_GT(taken, 30) << "the corpus holds JSON too";
}

// Where a text stops being JSON, counted in bytes from 1.
TEST(StrictJson, TellsWhereReadingStopped)
{
    const struct {
        QByteArray text;
        std::optional<qsizetype> at;
    } cases[] = {
        {"[1,2]", std::nullopt},
        {"1.", 3},
        {".5", 1},
        {"\"\\x41\"", 3},
        {"[1,]", 4},
        {"\xEF\xBB\xBF[]", 1},
        {"", 1},
        {"[\"\xC3\xA9\t\"]", 5},
    };
    for (const auto &k : cases)
        EXPECT_EQ(StrictJson::error(k.text), k.at) << k.text.toStdString();
}
