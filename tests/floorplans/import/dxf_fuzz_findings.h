#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

namespace korvane::testing {

// Inputs the DXF reader's fuzz target once failed on, byte for byte: the reader's tests read
// each of them and the fuzz target starts from them, so every run checks them again.
inline QList<QPair<QString, QByteArray>> dxfFuzzFindings()
{
    return {
        // A POLYLINE run of one vertex, cut off by a second entities section, then ended by a
        // lightweight polyline with no vertex: giving the lone vertex back left the lightweight
        // polyline counting from past the end of the points.
        { QStringLiteral("finding_polyline_run_given_back.dxf"),
            QByteArray::fromBase64(
                "MApTRUNUSU9OCjIKRU5USVRJRVMKMApMV1BPODAKMApDSVJDTEUKMTAKNjUwCjIwCjM4MAo0MAo0MAow"
                "ClBPTFlMSU5FCjY2CjEKNzAKMAowClZFUlRFWAoxMAo0MDAKMjAKMAowClZFUlRFWAoxMAo0MDAKMjAK"
                "MAowClNFQ1RJT04KMgpFTlRJVElFUwowCkxXUE9MWUxJTkUKOTAKNAYGBgYKNzAKMQoxMAowCjIwCv//"
                "/zAKMTAKtjAwCjAwClZFUlRFWAowTlRJVElOVElUNAYGSUVTCjAKMjEKNTAwOAowCjAKEDEwQV4=") },
    };
}

} // namespace korvane::testing
