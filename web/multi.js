// The change of many elements at once; it opens from the element sheet on several rows,
// which this client does not carry yet.
'use strict';
