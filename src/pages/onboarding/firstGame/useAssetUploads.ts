// The assets step's uploads. They belong to the page: they run on while the user steps
// back and forth, and stop when the page goes.
import { useEffect, useRef, useState } from 'react';
import { api } from '../../../lib/api';
import { deleteAsset, uploadAsset } from '../../../lib/uploads/assetUpload';
import { admitted, progressed, removed, scanned, uploadFailed, uploading, type AssetFile } from './firstAssets';

let nextKey = 0;

export function useAssetUploads() {
  const [files, setFiles] = useState<AssetFile[]>([]);
  const aborts = useRef(new Map<string, AbortController>());
  // The files as last added, so two drops before a render still count each other.
  const held = useRef(files);
  held.current = files;
  useEffect(() => {
    const running = aborts.current;
    return () => running.forEach((a) => a.abort());
  }, []);
  const add = (picked: File[]) => {
    const taken = admitted(held.current, picked).map((file) => ({ file, entry: uploading(`f${++nextKey}`, file.name) }));
    if (taken.length === 0) return;
    held.current = [...held.current, ...taken.map((x) => x.entry)];
    setFiles((f) => [...f, ...taken.map((x) => x.entry)]);
    for (const { file, entry } of taken) send(file, entry.key);
  };
  const send = (file: File, key: string) => {
    const abort = new AbortController();
    aborts.current.set(key, abort);
    uploadAsset(api, file, (p) => setFiles((f) => progressed(f, key, p.percentage)), abort.signal)
      .then(
        (asset) => {
          // A file the scan flagged, or one removed while it was scanned, leaves the account too.
          if (asset.scan_status === 'malicious' || abort.signal.aborted) void deleteAsset(api, asset.id).catch(() => {});
          if (!abort.signal.aborted) setFiles((f) => scanned(f, key, asset));
        },
        (error: unknown) => !abort.signal.aborted && setFiles((f) => uploadFailed(f, key, error)),
      )
      .finally(() => aborts.current.delete(key));
  };
  const remove = (key: string) => {
    aborts.current.get(key)?.abort();
    const gone = held.current.find((f) => f.key === key);
    if (gone?.assetId != null && gone.state !== 'malicious') void deleteAsset(api, gone.assetId).catch(() => {});
    setFiles((f) => removed(f, key));
  };
  return { files, add, remove };
}
