#pragma once

namespace pb
{
class DataWindow;
}

namespace query
{

// The condition dialogs' drop-down filler: for each column of the criteria
// form `pdw` whose name, without its first two characters ("f_"), is a coded
// class (pname, supplier, username, status, remark, consignee), reads the
// column's drop-down list through sqlca with that class. A column of such a
// class without a drop-down list is reported ("获取帮助数据错误!") and passed
// over; other columns are left alone. The editors' filler does the work.
void wf_retrieve_dddw(pb::DataWindow *pdw);

} // namespace query
