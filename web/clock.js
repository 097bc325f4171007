// The clock editor; it opens from the clocks list, which this client does not carry yet.
'use strict';
