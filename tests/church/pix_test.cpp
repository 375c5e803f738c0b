// The PIX "copia e cola" text, its QR image and the cache that rebuilds the
// QR only when the text changes.
//
// Expected texts and CRCs were computed once outside this code by a short
// python3 script that builds each field as id + two-digit UTF-8 length +
// value and runs a bitwise CRC-16 (init 0xFFFF, poly 0x1021, MSB first, no
// reflection, no final XOR) over the UTF-8 bytes.

#include "church/OfferingQR.h"
#include "church/Pix.h"
#include "support/TestSupport.h"

#include <QLocale>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <limits>

using namespace tvx;

namespace {

// Checks the PIX payment text from key normalization through to a scanned QR image, then the
// object that keeps that image up to date. The helper here fills in only the key type and the key,
// so each test sets the other fields it depends on and leaves the rest at their defaults. Texts
// are compared with literal strings, and expectSelfConsistent also recomputes the CRC from the
// text itself. The QR test runs the external zbarimg program and fails where it is not installed.
OfferingSettings offering(PixKeyType type, const QString &key)
{
    OfferingSettings o;
    o.pixKeyType = type;
    o.pixKey = key;
    return o;
}

// The text recomputes its own CRC: the last four digits are the CRC of all before them.
void expectSelfConsistent(const QString &text)
{
    // Eight characters are the CRC field itself: "6304" plus four digits. Checking this first
    // keeps the positions counted back from the end below from going negative.
    ASSERT_GE(text.size(), 8);
    EXPECT_TRUE(text.mid(text.size() - 8, 4) == QStringLiteral("6304")) << text.toStdString();
    // The CRC covers its own "6304" prefix but not the four digits after it. Padding to four
    // places matters for small values: 0xAB must read "00AB", and arg() writes lowercase hex,
    // hence toUpper().
    const QString crc = QStringLiteral("%1").arg(Pix::crc16(text.left(text.size() - 4)), 4, 16, QChar(u'0')).toUpper();
    EXPECT_EQ(text.right(4), crc) << text.toStdString();
}

} // namespace

TEST(Pix, CrcMatchesTheCheckValue)
{
    EXPECT_EQ(Pix::crc16(QStringLiteral("123456789")), 0x29B1);
    // No bytes means no rounds, so the initial value comes back unchanged.
    EXPECT_EQ(Pix::crc16(QString()), 0xFFFF);
}

TEST(Pix, KeysAreNormalizedByKind)
{
    struct Case {
        PixKeyType type;
        QString key;
        QString normalized;
    };
    // A leading 55 alone does not count as the country code, since 55 is also an area code. "(55)
    // 98765-4321" therefore gains a second 55, while "+55 (55) 98765-4321" already has both and
    // gains nothing. "55123" shows that normalizing does not reject a number that is too short;
    // payload() does that.
    const Case cases[] = {
        {PixKeyType::cpf, "123.456.789-09", "12345678909"},
        {PixKeyType::cnpj, "12.345.678/0001-95", "12345678000195"},
        {PixKeyType::phone, "(11) 98765-4321", "+5511987654321"},
        {PixKeyType::phone, "+55 (11) 98765-4321", "+5511987654321"},
        {PixKeyType::phone, "(11) 3456-7890", "+551134567890"},
        {PixKeyType::phone, "55123", "+5555123"},
        {PixKeyType::phone, "(55) 98765-4321", "+5555987654321"},
        {PixKeyType::phone, "+55 (55) 98765-4321", "+5555987654321"},
        {PixKeyType::email, "  Fulano@Exemplo.COM \n", "fulano@exemplo.com"},
        {PixKeyType::random, "\n\tABCDEF12-3456-7890-ABCD-EF1234567890\r\n", "abcdef12-3456-7890-abcd-ef1234567890"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Pix::normalizedKey(c.key, c.type), c.normalized) << c.key.toStdString();
}

TEST(Pix, PlainTextFoldsAndCutsAfterTrimming)
{
    // The "&" is dropped but the spaces on both sides stay, which gives two in a row. The folded
    // text has 26 characters, so the limit of 25 takes the final "A".
    EXPECT_EQ(Pix::plain(QStringLiteral("Missão Ágape & Graça Eterna"), 25), QStringLiteral("MISSAO AGAPE  GRACA ETERN"));
    // Trimming has to come before the cut: with its two leading spaces the folded text would be 16
    // characters long and lose its last letter at 15. Trimmed, it has 14 and fits whole.
    EXPECT_EQ(Pix::plain(QStringLiteral("  São João-del-Rei "), 15), QStringLiteral("SAO JOAODELREI"));
    EXPECT_EQ(Pix::plain(QStringLiteral("Ação 1"), 0), QString());
}

TEST(Pix, PayloadsMatchTextsBuiltIndependently)
{
    OfferingSettings cnpj = offering(PixKeyType::cnpj, "12.345.678/0001-95");
    cnpj.pixName = QStringLiteral("Igreja Batista Central");
    cnpj.pixCity = QStringLiteral("São Paulo");

    OfferingSettings phone = offering(PixKeyType::phone, "(11) 98765-4321");
    phone.pixAmount = 10.5;

    OfferingSettings email = offering(PixKeyType::email, " Fulano@Exemplo.com.br ");
    email.pixName = QStringLiteral("Missão Ágape & Graça Eterna");
    email.pixCity = QStringLiteral("Belo Horizonte");
    email.pixAmount = 1234.567;
    email.pixDescription = QStringLiteral("Dízimo de março!");

    // The app runs under pt_BR, where C formatting writes a decimal comma.
    QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
    std::setlocale(LC_ALL, "pt_BR.UTF-8");
    // Lengths can be checked by hand. In the first text "2636" is 18 characters for
    // "0014br.gov.bcb.pix" plus 18 for "0114" and the 14-digit key. The amount 10.5 becomes
    // "540510.50", five characters with a point, and 1234.567 is rounded to "1234.57". The phone
    // case sets no name or city and gets IGREJA and BRASIL.
    const std::pair<OfferingSettings, QString> cases[] = {
        {cnpj, "00020126360014br.gov.bcb.pix0114123456780001955204000053039865802BR5922IGREJA BATISTA "
               "CENTRAL6009SAO PAULO62070503***6304DAC2"},
        {phone, "00020126360014br.gov.bcb.pix0114+5511987654321520400005303986540510.505802BR5906IGREJA6006BRASIL"
                "62070503***6304772D"},
        {email, "00020126620014br.gov.bcb.pix0121fulano@exemplo.com.br0215DIZIMO DE MARCO52040000530398654071234."
                "575802BR5925MISSAO AGAPE  GRACA ETERN6014BELO HORIZONTE62070503***6304FB15"},
    };
    for (const auto &[o, expected] : cases) {
        const auto text = Pix::payload(o);
        ASSERT_TRUE(text.has_value()) << expected.toStdString();
        EXPECT_EQ(*text, expected);
        expectSelfConsistent(*text);
    }
    // Both locales belong to the whole process, so they go back to C for the tests that follow.
    std::setlocale(LC_ALL, "C");
    QLocale::setDefault(QLocale::c());
}

TEST(Pix, NameAndCityFallBacksAndTheDescriptionLimit)
{
    OfferingSettings o = offering(PixKeyType::random, "abcdef12-3456-7890-abcd-ef1234567890");
    // With pixName empty the account holder's name is used instead, 20 characters once folded.
    o.holder = QStringLiteral("Comunidade Esperança");
    EXPECT_TRUE(Pix::payload(o)->contains(QStringLiteral("5920COMUNIDADE ESPERANCA6006BRASIL")));
    // A name of spaces does not fall back to the holder, which is still set here; it ends up as
    // IGREJA.
    o.pixName = QStringLiteral("   ");
    EXPECT_TRUE(Pix::payload(o)->contains(QStringLiteral("5906IGREJA")));

    // With a 36-character key the account information reaches 99 bytes at a 37-character description.
    o.pixDescription = QString(37, u'D');
    // The 99 is 18 for the identifier, 4 + 36 for the key and 4 + 37 for the description.
    EXPECT_TRUE(Pix::payload(o)->contains(QStringLiteral("2699")));
    EXPECT_TRUE(Pix::payload(o)->contains(QStringLiteral("0237") + QString(37, u'D')));
    // One more character would make 100, which a two-digit length cannot hold. The description is
    // then left out whole, not shortened, and the field returns to 18 + 40 = 58.
    o.pixDescription = QString(38, u'D');
    EXPECT_TRUE(Pix::payload(o)->contains(QStringLiteral("2658")));
    EXPECT_FALSE(Pix::payload(o)->contains(QStringLiteral("DDD")));
}

TEST(Pix, SettingsThatWouldBreakTheTextGiveNoPayloadAndAMessage)
{
    struct Case {
        OfferingSettings o;
        QString word;  // the problem names this
    };
    // The key is valid, so only the amount can make these cases fail.
    auto amount = [](double value) {
        OfferingSettings o = offering(PixKeyType::cpf, "12345678909");
        o.pixAmount = value;
        return o;
    };
    // The e-mail of 66 letters plus the 12 of "@exemplo.com" has 78 bytes, one over the limit: 18
    // + 4 + 77 already fills the 99 the field can hold. "(11) 9876-543" has nine digits, one fewer
    // than a landline with its area code.
    const Case cases[] = {
        {offering(PixKeyType::cpf, "1234"), "chave"},
        {offering(PixKeyType::phone, "55123"), "telefone"},
        {offering(PixKeyType::phone, "(11) 9876-543"), "telefone"},
        {offering(PixKeyType::email, "fulano da silva@exemplo.com"), "caracteres"},
        {offering(PixKeyType::email, QStringLiteral("joão@exemplo.com")), "caracteres"},
        {offering(PixKeyType::email, QString(66, u'a') + "@exemplo.com"), "77 bytes"},
        {amount(std::numeric_limits<double>::quiet_NaN()), "valor"},
        {amount(std::numeric_limits<double>::infinity()), "valor"},
        {amount(-5), "valor"},
        {amount(1e11), "valor"},
    };
    for (const Case &c : cases) {
        QString problem;
        EXPECT_FALSE(Pix::payload(c.o, &problem).has_value()) << c.o.pixKey.toStdString();
        EXPECT_TRUE(problem.contains(c.word)) << problem.toStdString();
    }
    // The longest key that fits, and the largest amount the field holds.
    EXPECT_TRUE(Pix::payload(offering(PixKeyType::email, QString(65, u'a') + "@exemplo.com")).has_value());
    // Ten digits, the point and two decimals make 13 characters, hence "5413".
    EXPECT_TRUE(Pix::payload(amount(9999999999.99))->contains(QStringLiteral("54139999999999.99")));
    // An amount that rounds to nothing leaves the field out.
    EXPECT_FALSE(Pix::payload(amount(0.004))->contains(QStringLiteral("5404")));
}

TEST(Pix, QrImageIsAWholeMultipleOfItsGridAndReadsBack)
{
    const QString text = *Pix::payload(offering(PixKeyType::cnpj, "12345678000195"));
    const QImage qr = Pix::qrImage(text, 900);
    ASSERT_FALSE(qr.isNull());
    EXPECT_EQ(qr.width(), qr.height());
    EXPECT_LE(qr.width(), 900);
    // The first module row of a QR code starts with a finder pattern seven modules wide.
    int module = 0;
    // Counts dark pixels from the left edge until the light separator. This relies on the image
    // having no white margin: with one, the count would stay 0.
    while (module < qr.width() && qGray(qr.pixel(module, 0)) < 128)
        ++module;
    ASSERT_GT(module, 0);
    EXPECT_EQ(module % 7, 0);
    const int scale = module / 7;
    EXPECT_EQ(qr.width() % scale, 0);
    // The width divided by the scale is the number of modules per side, so the sum is the width at
    // the next larger scale. For a grid of 37 modules, 24 pixels each give 888, and 888 + 37 = 925
    // no longer fits in 900.
    EXPECT_GT(qr.width() + qr.width() / scale, 900) << "the largest multiple not above the size asked";

    const QString zbar = test::findProgram("zbarimg");
    ASSERT_FALSE(zbar.isEmpty()) << "zbarimg (zbar-tools) is needed";
    QTemporaryDir dir;
    const QString path = dir.filePath("qr.png");
    // A reader needs a light border around the code, and the image has none, so 40 white pixels go
    // on each side.
    QImage framed(qr.width() + 80, qr.height() + 80, QImage::Format_RGB32);
    framed.fill(Qt::white);
    // The temporary painter is destroyed at the end of this statement, so painting has ended
    // before the picture is saved.
    QPainter(&framed).drawImage(40, 40, qr);
    ASSERT_TRUE(framed.save(path));
    QProcess p;
    p.start(zbar, {"--quiet", "--raw", path});
    ASSERT_TRUE(p.waitForFinished(120'000));
    EXPECT_EQ(QString::fromUtf8(p.readAllStandardOutput()).trimmed(), text);
}

TEST(OfferingQR, RebuildsOnlyWhenThePaymentTextChanges)
{
    OfferingQR qr;
    OfferingSettings o = offering(PixKeyType::cnpj, "12345678000195");
    // refresh() returns a value only when the shown image has to be replaced; a null image inside
    // it means the QR is taken away.
    const auto first = qr.refresh(o);
    ASSERT_TRUE(first.has_value());
    EXPECT_FALSE(first->isNull());
    EXPECT_EQ(qr.key(), *Pix::payload(o));
    o.title = QStringLiteral("OFERTAS");
    EXPECT_FALSE(qr.refresh(o).has_value()) << "a change outside the payment keeps the image";

    // Leaving the PIX source hands out one null image and empties the key. The second call finds
    // nothing changed and returns no value.
    o.qrSource = OfferingQRSource::image;
    const auto cleared = qr.refresh(o);
    ASSERT_TRUE(cleared.has_value());
    EXPECT_TRUE(cleared->isNull());
    EXPECT_TRUE(qr.key().isEmpty());
    EXPECT_FALSE(qr.refresh(o).has_value());

    o.qrSource = OfferingQRSource::pix;
    ASSERT_TRUE(qr.refresh(o).has_value()) << "back to PIX with the same payment builds again";

    // A key too short for its kind removes the old QR instead of leaving it on show, and problem()
    // holds the reason.
    o.pixKey = QStringLiteral("12");
    const auto broken = qr.refresh(o);
    ASSERT_TRUE(broken.has_value());
    EXPECT_TRUE(broken->isNull());
    EXPECT_FALSE(qr.problem().isEmpty());
}
