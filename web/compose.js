// The composition editor; it opens from the compositions list, which this client does not
// carry yet.
'use strict';
