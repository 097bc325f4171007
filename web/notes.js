// The form of a hand-made note of the row editors, which this client does not carry yet.
'use strict';
