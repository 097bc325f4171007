// The filter and rule editors; they open from the sheets of the filters and rules tables,
// which this client does not carry yet.
'use strict';
