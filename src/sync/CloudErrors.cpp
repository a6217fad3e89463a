/*
 * Turns a CloudError into a message. Codes 1 to 28 pick a fixed text from one table, and any other
 * code falls back to the description that came with the error. The two methods share the table and
 * the range check and differ in language: errorString gives the text as the table has it, while
 * shownErrorString passes it through the translator.
 */
#include "i18n/Translate.h"
#include "sync/SyncController.h"

#include <array>

namespace cloudsync {

namespace {

// The numbered errors' texts, shown in the Sync tab.
constexpr std::array<const char*, 28> kTexts = {
    i18n::noop("CloudKit.framework encountered an error.  This is a non-recoverable error."),
    i18n::noop("Some items failed, but the operation succeeded overall."),
    i18n::noop("Network not available"),
    i18n::noop("Network error (available but CFNetwork gave us an error)"),
    i18n::noop("Un-provisioned or unauthorized container. Try provisioning the container before retrying the "
               "operation."),
    i18n::noop("Service unavailable"),
    i18n::noop("Client is being rate limited"),
    i18n::noop("Missing entitlement"),
    i18n::noop("Not authenticated (writing without being logged in, no user record)"),
    i18n::noop("Access failure (save or fetch)"),
    i18n::noop("Record does not exist"),
    i18n::noop("Bad client request (bad record graph, malformed predicate)"),
    i18n::noop("Query results were truncated by the server"),
    i18n::noop("The record was rejected because the version on the server was different"),
    i18n::noop("The server rejected this request.  This is a non-recoverable error"),
    i18n::noop("Asset file was not found"),
    i18n::noop("Asset file content was modified while being saved"),
    i18n::noop("App version is less than the minimum allowed version"),
    i18n::noop("The server rejected the request because there was a conflict with a unique field."),
    i18n::noop("A CKOperation was explicitly cancelled"),
    i18n::noop("The previousServerChangeToken value is too old and the client must re-sync from scratch"),
    i18n::noop(
        "One of the items in this batch operation failed in a zone with atomic updates, so the entire batch "
        "was rejected."),
    i18n::noop(
        "The server is too busy to handle this zone operation. Try the operation again in a few seconds."),
    i18n::noop(
        "Operation could not be completed on the given database. Likely caused by attempting to modify zones "
        "in the public database."),
    i18n::noop("Saving a record would exceed quota"),
    i18n::noop("The specified zone does not exist on the server "),
    i18n::noop("The request to the server was too large. Retry this request as a smaller batch."),
    i18n::noop(
        "The user deleted this zone through the settings UI. Your client should either remove its local data "
        "or prompt the user before attempting to re-upload any data to this zone."),
};

} // namespace

std::string SyncController::errorString(const CloudError& error) {
    // Codes start at 1 and the table at 0, so 14 (kServerRecordChanged) reads kTexts[13] and 28
    // reads the last entry, kTexts[27]. A text's position is its code, so inserting or reordering
    // texts would shift the messages of the codes after it. For these codes the description is
    // dropped.
    if (error.code >= 1 && error.code <= 28)
        return kTexts[static_cast<std::size_t>(error.code - 1)];
    // Reached by code 0 and by the codes from 1000 up, such as kStoreUnavailable, whose
    // description is the whole message.
    return error.description;
}

std::string SyncController::shownErrorString(const CloudError& error) {
    // The same bounds as in errorString; both have to change together with the table's size, or
    // the index runs past its end.
    if (error.code >= 1 && error.code <= 28)
        return i18n::translated(kTexts[static_cast<std::size_t>(error.code - 1)]);
    return error.description;
}

} // namespace cloudsync
