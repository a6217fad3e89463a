#include "sync/SyncController.h"

#include <array>

namespace cloudsync {

std::string SyncController::errorString(const CloudError& error) {
    static const std::array<const char*, 28> kTexts = {
        "CloudKit.framework encountered an error.  This is a non-recoverable error.",
        "Some items failed, but the operation succeeded overall.",
        "Network not available",
        "Network error (available but CFNetwork gave us an error)",
        "Un-provisioned or unauthorized container. Try provisioning the container before retrying the "
        "operation.",
        "Service unavailable",
        "Client is being rate limited",
        "Missing entitlement",
        "Not authenticated (writing without being logged in, no user record)",
        "Access failure (save or fetch)",
        "Record does not exist",
        "Bad client request (bad record graph, malformed predicate)",
        "Query results were truncated by the server",
        "The record was rejected because the version on the server was different",
        "The server rejected this request.  This is a non-recoverable error",
        "Asset file was not found",
        "Asset file content was modified while being saved",
        "App version is less than the minimum allowed version",
        "The server rejected the request because there was a conflict with a unique field.",
        "A CKOperation was explicitly cancelled",
        "The previousServerChangeToken value is too old and the client must re-sync from scratch",
        "One of the items in this batch operation failed in a zone with atomic updates, so the entire batch "
        "was rejected.",
        "The server is too busy to handle this zone operation. Try the operation again in a few seconds.",
        "Operation could not be completed on the given database. Likely caused by attempting to modify zones "
        "in the public database.",
        "Saving a record would exceed quota",
        "The specified zone does not exist on the server ",
        "The request to the server was too large. Retry this request as a smaller batch.",
        "The user deleted this zone through the settings UI. Your client should either remove its local data "
        "or prompt the user before attempting to re-upload any data to this zone.",
    };
    if (error.code >= 1 && error.code <= 28)
        return kTexts[static_cast<std::size_t>(error.code - 1)];
    return error.description;
}

} // namespace cloudsync
