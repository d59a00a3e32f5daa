// /numbers: the account's numbers over all of its games.
export { default } from '../numbers/AccountNumbersPage';
