import { act, renderHook, waitFor } from '@testing-library/react';
import { beforeEach, describe, expect, it, vi } from 'vitest';

const uploads = vi.hoisted(() => ({
  uploadAsset: vi.fn(),
  deleteAsset: vi.fn(() => Promise.resolve()),
}));
vi.mock('../../../lib/uploads/assetUpload', async (real) => ({ ...(await real<object>()), ...uploads }));

import { useAssetUploads } from './useAssetUploads';

const file = (name: string) => new File(['x'], name, { type: 'image/png' });

describe('the assets step leaves no unwanted upload in the account', () => {
  beforeEach(() => {
    uploads.uploadAsset.mockReset();
    uploads.deleteAsset.mockClear();
  });

  it.each([
    ['a file the scan flags is deleted at once', 'malicious', false, [7]],
    ['a clean file the user removes is deleted', 'clean', true, [7]],
    ['a clean file that stays is kept', 'clean', false, []],
  ])('%s', async (_name, scan, removeIt, deleted) => {
    uploads.uploadAsset.mockResolvedValue({ id: 7, scan_status: scan });
    const { result } = renderHook(() => useAssetUploads());
    act(() => result.current.add([file('a.png')]));
    await waitFor(() => expect(result.current.files[0]?.state).toBe(scan));
    if (removeIt) act(() => result.current.remove(result.current.files[0].key));
    await waitFor(() => expect(uploads.deleteAsset.mock.calls.map((c) => (c as unknown[])[1])).toEqual(deleted));
  });
});
