// Fixture: a public header with no includes.
