#pragma once

// A stand-in for Holyrics' API server on loopback: it records each request
// as it arrived and answers from a script of canned replies. A `late` reply
// is held until the test calls `sendLate()`.

#include <QByteArray>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QList>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>

#include <deque>

namespace tvx::test {

struct Canned {
    enum Mode { reply, silent, endless, late };
    int code = 200;
    QByteArray body;
    Mode mode = reply;
};

class HolyricsStandIn final : public QObject {
public:
    HolyricsStandIn()
    {
        clock.start();
        server_.listen(QHostAddress::LocalHost, 0);
        connect(&server_, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *s = server_.nextPendingConnection())
                serve(s);
        });
    }

    quint16 port() const { return server_.serverPort(); }
    std::deque<Canned> script;                // one per request, in order
    Canned fallback{200, R"({"status":"ok"})"};  // when the script is used up
    QList<QByteArray> requests;               // whole requests, as received
    QList<qint64> arrivals;                   // when each was complete, ns of `clock`
    QElapsedTimer clock;
    qint64 endlessSent = 0;
    bool lateSent = false;  // the held reply has left for the client

    // Sends the held reply now.
    void sendLate()
    {
        QTcpSocket *socket = held_.data();
        if (!socket)
            return;
        connect(socket, &QTcpSocket::bytesWritten, this, [this, socket] { lateSent = socket->bytesToWrite() == 0; });
        write(socket, heldReply_);
    }

private:
    void serve(QTcpSocket *socket)
    {
        auto *buffer = new QByteArray;
        connect(socket, &QObject::destroyed, [buffer] { delete buffer; });
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket, buffer] {
            *buffer += socket->readAll();
            const qsizetype end = buffer->indexOf("\r\n\r\n");
            if (end < 0)
                return;
            qsizetype length = 0;
            for (const QByteArray &line : buffer->left(end).split('\n')) {
                if (line.toLower().startsWith("content-length:"))
                    length = line.mid(15).trimmed().toLongLong();
            }
            if (buffer->size() < end + 4 + length)
                return;
            requests.append(buffer->left(end + 4 + length));
            arrivals.append(clock.nsecsElapsed());
            buffer->remove(0, end + 4 + length);
            answer(socket);
        });
    }

    void answer(QTcpSocket *socket)
    {
        Canned c = fallback;
        if (!script.empty()) {
            c = script.front();
            script.pop_front();
        }
        if (c.mode == Canned::silent)
            return;
        if (c.mode == Canned::late) {
            held_ = socket;
            heldReply_ = c;
            return;
        }
        if (c.mode == Canned::endless) {
            socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nConnection: close\r\n\r\n{\"status\":\"ok\",\"x\":\"");
            // Past the client's size bound at once: sent piece by piece through
            // this thread, a busy machine would hit its time bound first.
            socket->write(QByteArray(5 << 20, 'a'));
            endlessSent += 5 << 20;
            connect(socket, &QTcpSocket::bytesWritten, socket, [this, socket] {
                if (socket->bytesToWrite() > 1 << 20 || endlessSent >= 50ll << 20)
                    return;
                socket->write(QByteArray(256 << 10, 'a'));
                endlessSent += 256 << 10;
            });
            return;
        }
        write(socket, c);
    }

    static void write(QTcpSocket *socket, const Canned &c)
    {
        socket->write("HTTP/1.1 " + QByteArray::number(c.code) + " X\r\nContent-Type: application/json\r\nContent-Length: " +
                      QByteArray::number(c.body.size()) + "\r\n\r\n" + c.body);
    }

    QTcpServer server_;
    QPointer<QTcpSocket> held_;
    Canned heldReply_;
};

} // namespace tvx::test
