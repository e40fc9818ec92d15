/*
 * Answers IPP requests that reach this local HTTP thread, using the queues and jobs the test set,
 * and points the calling thread's CUPS server setting at it. respond passes each request body to
 * answer. answer decodes the body with ippReadIO through the Bytes reader and records it as a
 * Question. It then returns nothing, or builds a response, encodes it through the Bytes writer and
 * wraps it in a complete HTTP reply. Queues, jobs, recorded questions and the silence threshold
 * sit behind m_mutex, because the setters run on the test's thread while answer runs on the
 * server's own thread.
 */
#include "support/PrintServer.h"

#include <QMutexLocker>
#include <QTcpSocket>
#include <QUrl>

#include <cups/cups.h>

#include <cstring>

namespace testsupport {

namespace {

// An IPP message read from or written into memory.
struct Bytes {
    // The whole encoded message: readBytes consumes it from the front and writeBytes appends to
    // it.
    QByteArray data;
    // Read offset into data; it never passes data.size().
    qsizetype at = 0;
};

// IPP read callback: copies at most the bytes left after at and advances at, so it returns 0 once
// everything has been consumed.
ssize_t readBytes(void *context, ipp_uchar_t *buffer, size_t length)
{
    auto *b = static_cast<Bytes *>(context);
    const qsizetype n = qMin<qsizetype>(qsizetype(length), b->data.size() - b->at);
    std::memcpy(buffer, b->data.constData() + b->at, size_t(n));
    b->at += n;
    return n;
}

// IPP write callback: appends the chunk to data and always reports the full length as written.
ssize_t writeBytes(void *context, ipp_uchar_t *buffer, size_t length)
{
    static_cast<Bytes *>(context)->data.append(reinterpret_cast<const char *>(buffer),
                                               qsizetype(length));
    return ssize_t(length);
}

// Returns the first value of the named attribute from any group, or a null QString when the
// attribute or its string is absent.
QString textOf(ipp_t *message, const char *name)
{
    ipp_attribute_t *attr = ippFindAttribute(message, name, IPP_TAG_ZERO);
    const char *text = attr ? ippGetString(attr, 0, nullptr) : nullptr;
    return text ? QString::fromUtf8(text) : QString();
}

QByteArray printerUri(const QString &queue)
{
    return "ipp://localhost/printers/" + queue.toUtf8();
}

void addText(ipp_t *m, ipp_tag_t tag, const char *name, const QString &value)
{
    // An empty value adds no attribute at all, so an unset message is left out rather than sent as
    // empty text.
    if (!value.isEmpty())
        ippAddString(m, IPP_TAG_PRINTER, tag, name, nullptr, value.toUtf8().constData());
}

void addQueue(ipp_t *m, const PrintServer::Queue &q)
{
    // The separator starts a new printer group, so each queue added to one response stays in a
    // group of its own.
    ippAddSeparator(m);
    ippAddString(m, IPP_TAG_PRINTER, IPP_TAG_NAME, "printer-name", nullptr,
                 q.name.toUtf8().constData());
    ippAddString(m, IPP_TAG_PRINTER, IPP_TAG_URI, "printer-uri-supported", nullptr,
                 printerUri(q.name).constData());
    ippAddInteger(m, IPP_TAG_PRINTER, IPP_TAG_ENUM, "printer-state", q.state);
    ippAddBoolean(m, IPP_TAG_PRINTER, "printer-is-accepting-jobs", q.accepting ? 1 : 0);
    ippAddInteger(m, IPP_TAG_PRINTER, IPP_TAG_ENUM, "printer-type", CUPS_PRINTER_LOCAL);
    addText(m, IPP_TAG_TEXT, "printer-state-message", q.message);
    // A queue in IPP_PSTATE_STOPPED reports the reason paused; every other state reports none.
    ippAddString(m, IPP_TAG_PRINTER, IPP_TAG_KEYWORD, "printer-state-reasons", nullptr,
                 q.state == IPP_PSTATE_STOPPED ? "paused" : "none");
}

void addJob(ipp_t *m, const PrintServer::Job &j)
{
    ippAddSeparator(m);
    ippAddInteger(m, IPP_TAG_JOB, IPP_TAG_INTEGER, "job-id", j.id);
    ippAddInteger(m, IPP_TAG_JOB, IPP_TAG_ENUM, "job-state", j.state);
    ippAddString(m, IPP_TAG_JOB, IPP_TAG_URI, "job-printer-uri", nullptr,
                 printerUri(j.queue).constData());
    ippAddString(m, IPP_TAG_JOB, IPP_TAG_NAME, "job-name", nullptr, "Druck");
    ippAddString(m, IPP_TAG_JOB, IPP_TAG_NAME, "job-originating-user-name", nullptr, cupsUser());
    // A job without reasons still sends the keyword none; otherwise each reason goes out as its
    // own job-state-reasons attribute.
    const QStringList reasons =
        j.reasons.isEmpty() ? QStringList{QStringLiteral("none")} : j.reasons;
    for (const QString &r : reasons)
        ippAddString(m, IPP_TAG_JOB, IPP_TAG_KEYWORD, "job-state-reasons", nullptr,
                     r.toUtf8().constData());
    // Each of the two messages is sent only when it is set.
    if (!j.message.isEmpty())
        ippAddString(m, IPP_TAG_JOB, IPP_TAG_TEXT, "job-state-message", nullptr,
                     j.message.toUtf8().constData());
    if (!j.printerMessage.isEmpty())
        ippAddString(m, IPP_TAG_JOB, IPP_TAG_TEXT, "job-printer-state-message", nullptr,
                     j.printerMessage.toUtf8().constData());
}

// The name at the end of a printer's or a job's address.
QString lastPart(const QString &uri)
{
    return QUrl(uri).path().section(QLatin1Char('/'), -1);
}

} // namespace

PrintServer::~PrintServer()
{
    // The CUPS server setting goes back to the library default before the listener stops.
    cupsSetServer(nullptr);
    stopServer();
}

bool PrintServer::start()
{
    if (!LocalHttpThread::start())
        return false;
    // The port is known only once the base thread listens, so the CUPS server setting is made
    // after that.
    cupsSetServer(QStringLiteral("127.0.0.1:%1").arg(port()).toUtf8().constData());
    return true;
}

void PrintServer::setQueues(const QList<Queue> &queues)
{
    const QMutexLocker lock(&m_mutex);
    m_queues = queues;
}

void PrintServer::setQueue(const QString &name)
{
    Queue q;
    q.name = name;
    setQueues({q});
}

void PrintServer::setJobs(const QList<Job> &jobs)
{
    const QMutexLocker lock(&m_mutex);
    m_jobs = jobs;
}

void PrintServer::silentFrom(int question)
{
    const QMutexLocker lock(&m_mutex);
    m_silentFrom = question;
}

QList<PrintServer::Question> PrintServer::questions() const
{
    const QMutexLocker lock(&m_mutex);
    return m_questions;
}

int PrintServer::unanswered() const
{
    int n = 0;
    // Counts over one copy taken under the lock, so questions that arrive meanwhile are not
    // counted.
    for (const Question &q : questions())
        n += q.answered ? 0 : 1;
    return n;
}

QByteArray PrintServer::answer(const QByteArray &message)
{
    Bytes in{message};
    ipp_t *request = ippNew();
    ipp_state_t state;
    // Reads the header and attributes until the attribute part is complete. The loop also ends on
    // IPP_STATE_ERROR, and the request is then handled with whatever was read.
    while ((state = ippReadIO(&in, readBytes, 1, nullptr, request)) != IPP_STATE_DATA)
        if (state == IPP_STATE_ERROR)
            break;
    const QMutexLocker lock(&m_mutex);
    Question question;
    question.operation = ippGetOperation(request);
    // Every request is recorded. A request is answered while fewer than m_silentFrom questions
    // came before it. With silentFrom(1) the first request sees size 0 and is answered, and the
    // second sees 1 and gets nothing. A value of -1 answers all.
    question.answered = m_silentFrom < 0 || m_questions.size() < m_silentFrom;
    m_questions << question;
    if (!question.answered) {
        ippDelete(request);
        return QByteArray();
    }

    // The status starts as OK; the cases below overwrite it for unknown queues or jobs and for
    // unsupported operations.
    ipp_t *response = ippNewResponse(request);
    ippSetStatusCode(response, IPP_STATUS_OK);
    // Returns a pointer into m_queues, which stays valid only while the lock is held and the list
    // is unchanged.
    const auto queueNamed = [this](const QString &name) -> const Queue * {
        for (const Queue &q : m_queues)
            if (q.name == name)
                return &q;
        return nullptr;
    };
    switch (question.operation) {
    case IPP_OP_CUPS_GET_DEFAULT:
        // The first queue serves as the default printer.
        if (m_queues.isEmpty())
            ippSetStatusCode(response, IPP_STATUS_ERROR_NOT_FOUND);
        else
            addQueue(response, m_queues.first());
        break;
    case IPP_OP_CUPS_GET_PRINTERS:
        if (m_queues.isEmpty())
            ippSetStatusCode(response, IPP_STATUS_ERROR_NOT_FOUND);
        for (const Queue &q : m_queues)
            addQueue(response, q);
        break;
    case IPP_OP_GET_PRINTER_ATTRIBUTES:
        if (const Queue *q = queueNamed(lastPart(textOf(request, "printer-uri"))))
            addQueue(response, *q);
        else
            ippSetStatusCode(response, IPP_STATUS_ERROR_NOT_FOUND);
        break;
    case IPP_OP_GET_JOBS: {
        // Without a printer-uri the name is empty and every job is listed; otherwise only that
        // queue's jobs are listed.
        const QString queue = lastPart(textOf(request, "printer-uri"));
        for (const Job &j : m_jobs)
            if (queue.isEmpty() || j.queue == queue)
                addJob(response, j);
        break;
    }
    case IPP_OP_GET_JOB_ATTRIBUTES: {
        // The job id is the last segment of job-uri. A non-numeric segment gives 0, which matches
        // only a job whose id was left at 0.
        const int id = lastPart(textOf(request, "job-uri")).toInt();
        // The status stays NOT_FOUND until a job with that id turns up; jobs that share an id are
        // all added.
        ippSetStatusCode(response, IPP_STATUS_ERROR_NOT_FOUND);
        for (const Job &j : m_jobs)
            if (j.id == id) {
                ippSetStatusCode(response, IPP_STATUS_OK);
                addJob(response, j);
            }
        break;
    }
    default: ippSetStatusCode(response, IPP_STATUS_ERROR_OPERATION_NOT_SUPPORTED);
    }
    ippDelete(request);
    Bytes out;
    // Encodes the response into out.data through the Bytes writer, stopping on completion or
    // error.
    while ((state = ippWriteIO(&out, writeBytes, 1, nullptr, response)) != IPP_STATE_DATA)
        if (state == IPP_STATE_ERROR)
            break;
    ippDelete(response);
    // Connection: close matches respond, which drops the socket after writing the reply.
    return QByteArrayLiteral("HTTP/1.1 200 OK\r\nContent-Type: application/ipp\r\n"
                             "Connection: close\r\nContent-Length: ")
           + QByteArray::number(out.data.size()) + QByteArrayLiteral("\r\n\r\n") + out.data;
}

void PrintServer::respond(QTcpSocket *socket, const HttpRequestSeen &request)
{
    const QByteArray reply = answer(request.body);
    // A silent service keeps the connection and says nothing.
    if (reply.isEmpty())
        return;
    // A request flagged expectsContinue gets the interim 100 status line written ahead of the real
    // reply.
    if (request.expectsContinue)
        socket->write("HTTP/1.1 100 Continue\r\n\r\n");
    socket->write(reply);
    socket->disconnectFromHost();
}

} // namespace testsupport
