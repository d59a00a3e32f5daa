export { api, createApiClient } from './client';
export type { ApiClient, ApiClientOptions, InAppAuth, Logger } from './client';
export { apiPath, tryApiPath, seg, checkSegment } from './apiPath';
export type { PathSegment, SegmentKind } from './apiPath';
export {
  apiErrorText,
  classifyConnection,
  isBusyError,
  isEngineUnavailable,
  isNotFound,
  notFoundError,
  GENERAL_FAILURE_TEXT,
  NETWORK_TEXT,
} from './errors';
export type { ApiErrorText, ConnectionProblem } from './errors';
export { withBusyRetry } from './busyRetry';
export type { BusyRetryOptions } from './busyRetry';
export { readList, readPage, nextPageOf, cursorOf } from './lists';
export type { ListPage, NextPage } from './lists';
export { setApiReporter } from './reporting';
export { payloadShape } from './payloadShape';
export type { ApiReport, ApiReporter } from './reporting';
export { showApiErrorToast, useStaffDiagnostics, ErrorToastBody } from './errorToast';
