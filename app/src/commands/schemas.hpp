#pragma once
// Schemas that several commands and event topics share.

#include "kirav/runtime/json-schema.hpp"

namespace kirav::app {

// The almanac screen's snapshot: the result of every panchang_* command but the place search,
// and the payload of the "panchang" event.
const runtime::schema::Schema& panchangSnapshotSchema();
// The month calendar and festival list: the result of panchang_month_* and the payload of the
// "panchang.month" event.
const runtime::schema::Schema& panchangMonthSchema();
// The Jyotish workspace's snapshot: the result of its commands and the "jyotish" event.
const runtime::schema::Schema& jyotishSnapshotSchema();
// The report panel's snapshot: the result of its commands and the "report" event.
const runtime::schema::Schema& reportSnapshotSchema();
// A birthplace as the birth details form sends it (a stored location may be long).
const runtime::schema::Schema& birthplaceSchema();
// The verse search screen: the result of every search_* command but search_open_hit, and the
// payload of the "search" event.
const runtime::schema::Schema& searchSnapshotSchema();
// The literature screens: the library, the reader, a document or blog post, the favourites.
const runtime::schema::Schema& librarySnapshotSchema();
const runtime::schema::Schema& labsSnapshotSchema();
const runtime::schema::Schema& readerSnapshotSchema();
const runtime::schema::Schema& documentSnapshotSchema();
const runtime::schema::Schema& favouritesSnapshotSchema();
// {status, error, errorId?} of the reading access.
const runtime::schema::Schema& readerStatusSchema();

}  // namespace kirav::app
