// The editor of one timeline event of an element sheet; it opens from the sheet's events
// page, which this client does not carry yet.
'use strict';
