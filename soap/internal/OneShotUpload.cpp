// ConfigurateurZembrel: the body of a request, which the HTTP layer can read only once.
// SPDX-License-Identifier: MIT
#include "soap/internal/OneShotUpload.h"

#include <algorithm>
#include <cstring>

OneShotUpload::OneShotUpload(const QByteArray &body)
    : m_body(body)
{
    open(QIODevice::ReadOnly);
}

qint64 OneShotUpload::bytesAvailable() const
{
    return m_body.size() - m_read + QIODevice::bytesAvailable();
}

bool OneShotUpload::atEnd() const
{
    return m_read >= m_body.size() && QIODevice::bytesAvailable() == 0;
}

qint64 OneShotUpload::readData(char *data, qint64 maxSize)
{
    const qint64 count = std::min(maxSize, m_body.size() - m_read);
    if (count <= 0)
        return -1;
    std::memcpy(data, m_body.constData() + m_read, size_t(count));
    m_read += count;
    return count;
}
